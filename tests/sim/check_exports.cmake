# Fails unless LIB's dynamic symbol table defines exactly the NI-488.2 calls
# and globals of the simulated driver. Run with -DNM=... -DLIB=...
set(expected
  ThreadIbcnt ThreadIbcntl ThreadIberr ThreadIbsta
  ibcnt ibcntl ibconfig ibdev iberr ibln ibonl ibrd ibrsp ibsta ibwait ibwrt)
execute_process(COMMAND "${NM}" -D --defined-only "${LIB}"
  OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIB}")
endif()
string(REPLACE "\n" ";" lines "${out}")
set(found)
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]* *[A-Za-z] ([^ ]+)$")
    list(APPEND found "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(SORT found)
list(SORT expected)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "exported: ${found}\nexpected: ${expected}")
endif()
