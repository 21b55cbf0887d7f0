# Fails unless LIB exports exactly the NI-488.2 calls (and, on Linux, the
# globals) of the simulated driver, and the name of its bus. Run with -DTOOL=<nm or objdump>
# -DFORMAT=<ELF or PE> -DLIB=<library>.
if(FORMAT STREQUAL "PE")
  # ni4882.dll: the calls, the thread and process accessors, no data.
  set(expected
    Ibcnt Iberr Ibsta ThreadIbcnt ThreadIberr ThreadIbsta
    ibconfig ibdev ibln ibonl ibrd ibrsp ibwait ibwrt kerrow_sim_bus_name)
  execute_process(COMMAND "${TOOL}" -p "${LIB}" OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  # The export name table: "\t[   0] ibconfig" per name.
  set(pattern "^[ \t]*\\[ *[0-9]+\\] ([^ ]+)$")
else()
  # libgpib.so.0: linux-gpib's calls and globals.
  set(expected
    ThreadIbcnt ThreadIbcntl ThreadIberr ThreadIbsta
    ibcnt ibcntl ibconfig ibdev iberr ibln ibonl ibrd ibrsp ibsta ibwait ibwrt
    kerrow_sim_bus_name)
  execute_process(COMMAND "${TOOL}" -D --defined-only "${LIB}"
    OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  set(pattern "^[0-9a-fA-F]* *[A-Za-z] ([^ ]+)$")
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TOOL} failed on ${LIB}")
endif()
string(REPLACE "\n" ";" lines "${out}")
set(found)
foreach(line IN LISTS lines)
  if(line MATCHES "${pattern}")
    list(APPEND found "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(SORT found)
list(SORT expected)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "exported: ${found}\nexpected: ${expected}")
endif()
