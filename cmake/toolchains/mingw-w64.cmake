# Shared part of the two mingw-w64 toolchain files: cross-building for
# Windows with Debian's mingw-w64 compilers (POSIX thread model, so that
# std::thread and std::mutex work) and running what is built under Wine.
# The including file sets KERROW_MINGW_TRIPLE and CMAKE_SYSTEM_PROCESSOR.
#
# By default the C and C++ runtime is linked statically into every program
# and DLL, so a test or a DLL runs with nothing beside it. With
# -DKERROW_MINGW_SHARED_RUNTIME=ON the runtime DLLs are used instead, as a
# shared Qt built with the same compilers needs (scripts/windows-panel).
#
# -DKERROW_WINDOWS_PREFIXES=<dir;dir> names install prefixes of Windows
# libraries (GoogleTest, Qt) to be found besides mingw-w64's own folder.

set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${KERROW_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KERROW_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KERROW_MINGW_TRIPLE}-windres)

# Libraries, headers and packages for Windows only; programs of the host.
set(CMAKE_FIND_ROOT_PATH /usr/${KERROW_MINGW_TRIPLE} ${KERROW_WINDOWS_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(NOT KERROW_MINGW_SHARED_RUNTIME)
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
  set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
  set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
endif()

# The checks CMake compiles while configuring see the same choices.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KERROW_MINGW_TRIPLE KERROW_MINGW_SHARED_RUNTIME
     KERROW_WINDOWS_PREFIXES)

# Tests run under Wine. CTest runs them through it, and test discovery runs
# when the tests run, not while building (which would need Wine then). A
# 64-bit program goes straight to Wine's 64-bit loader (Debian keeps it in
# /usr/lib/wine): `wine` would start the 32-bit one, which then has to start
# the 64-bit one, and on a busy machine that hand-over now and then fails
# ("Application could not be started").
if(KERROW_MINGW_TRIPLE MATCHES "^x86_64")
  find_program(KERROW_WINE NAMES wine64 wine HINTS /usr/lib/wine)
else()
  find_program(KERROW_WINE NAMES wine HINTS /usr/lib/wine)
endif()
# Debian's Wine has no preloader, which elsewhere reserves the addresses a
# Windows process needs before anything else is mapped; with the address
# space laid out at random, a library now and then lands there first and the
# program fails to start ("failed to map the shared user data"). setarch -R
# runs Wine without the randomisation, with the same layout every time.
find_program(KERROW_SETARCH setarch)
if(KERROW_WINE AND KERROW_SETARCH)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KERROW_SETARCH} -R ${KERROW_WINE})
elseif(KERROW_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KERROW_WINE})
endif()
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
