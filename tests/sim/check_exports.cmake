# Fails unless LIB exports exactly the driver calls of the simulated driver:
# on Windows ni4882.dll's NI-488.2 calls, on Linux every call and global of
# linux-gpib's libgpib.so.0, each under linux-gpib's symbol version
# GPIB_DUMMY_VERSION (which its programs ask for); and on both the name of
# the bus it reaches. Run with -DTOOL=<nm or objdump>
# -DFORMAT=<ELF or PE> -DLIB=<library>.
if(FORMAT STREQUAL "PE")
  # ni4882.dll: NI-488.2's calls of ni4882.h (ibfind, ibbna, ibrdf and
  # ibwrtf as their A and W forms only), the settings gpib-32.dll has as
  # functions, the 488.2 routines, the thread and process accessors; no data.
  set(expected
    AllSpoll DevClear DevClearList EnableLocal EnableRemote FindLstn FindRQS Ibcnt Iberr Ibsta
    PPoll PPollConfig PPollUnconfig PassControl RcvRespMsg ReadStatusByte Receive ReceiveSetup
    ResetSys Send SendCmds SendDataBytes SendIFC SendLLO SendList SendSetup SetRWLS TestSRQ
    TestSys ThreadIbcnt ThreadIberr ThreadIbsta Trigger TriggerList WaitSRQ ibask ibbnaA ibbnaW
    ibcac ibclr ibcmd ibcmda ibconfig ibdev ibdma ibeos ibeot ibfindA ibfindW ibgts ibist
    iblines ibln ibloc ibnotify ibonl ibpad ibpct ibpoke ibppc ibrd ibrda ibrdfA ibrdfW ibrpp
    ibrsc ibrsp ibrsv ibsad ibsic ibsre ibstop ibtmo ibtrg ibwait ibwrt ibwrta ibwrtfA ibwrtfW
    kerrow_sim_bus_name)
  execute_process(COMMAND "${TOOL}" -p "${LIB}" OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  # The export name table: "\t[   0] ibconfig" per name.
  set(pattern "^[ \t]*\\[ *[0-9]+\\] ([^ ]+)$")
else()
  # libgpib.so.0: linux-gpib's calls and globals.
  set(expected
    AllSPoll AllSpoll AsyncIbcnt AsyncIbcntl AsyncIberr AsyncIbsta DevClear DevClearList
    EnableLocal EnableRemote FindLstn FindRQS PPoll PPollConfig PPollUnconfig PassControl
    RcvRespMsg ReadStatusByte Receive ReceiveSetup ResetSys Send SendCmds SendDataBytes
    SendIFC SendLLO SendList SendSetup SetRWLS TestSRQ TestSys ThreadIbcnt ThreadIbcntl
    ThreadIberr ThreadIbsta Trigger TriggerList WaitSRQ gpib_error_string
    ibask ibbna ibcac ibclr ibcmd ibcmda ibcnt ibcntl ibconfig ibdev ibdma ibeos ibeot
    iberr ibevent ibfind ibgts ibist iblines ibln ibloc ibonl ibpad ibpct ibppc ibrd ibrda
    ibrdf ibrpp ibrsc ibrsp ibrsv ibsad ibsic ibspb ibsre ibsta ibstop ibtmo ibtrg ibvers
    ibwait ibwrt ibwrta ibwrtf kerrow_sim_bus_name)
  execute_process(COMMAND "${TOOL}" -D --defined-only "${LIB}"
    OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  # "0000000000004950 T ibdev@@GPIB_DUMMY_VERSION"; the version itself is an
  # absolute symbol of its own name.
  set(pattern "^[0-9a-fA-F]* *[A-Za-z] ([^ @]+)@@GPIB_DUMMY_VERSION$")
  set(version_line "^[0-9a-fA-F]* *A GPIB_DUMMY_VERSION$")
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TOOL} failed on ${LIB}")
endif()
string(REPLACE "\n" ";" lines "${out}")
set(found)
foreach(line IN LISTS lines)
  if(version_line AND line MATCHES "${version_line}")
    continue()
  elseif(line MATCHES "${pattern}")
    list(APPEND found "${CMAKE_MATCH_1}")
  elseif(FORMAT STREQUAL "ELF" AND line MATCHES "^[0-9a-fA-F]* *[A-Za-z] ")
    message(FATAL_ERROR "exported without linux-gpib's symbol version: ${line}")
  endif()
endforeach()
list(SORT found)
list(SORT expected)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "exported: ${found}\nexpected: ${expected}")
endif()
