# The loader's tests on Windows: stand-ins for NI's ni4882.dll and gpib-32.dll
# (fake_gpib.cpp built with each library's types and calling convention),
# copied into one folder per scenario beside the test program.

# Each stand-in is built into a folder of its own, so that none sits beside
# the test program, where the loader would always find it.
function(kerrow_windows_stand_in target file_name)
  add_library(${target} SHARED fake_gpib.cpp)
  target_compile_definitions(${target} PRIVATE ${ARGN})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${file_name}
    PREFIX ""
    IMPORT_PREFIX ""
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/stand-ins/${target}
    ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/stand-ins/${target})
endfunction()

kerrow_windows_stand_in(kerrow_stand_in_ni4882 ni4882 FAKE_GPIB_NI4882)
kerrow_windows_stand_in(kerrow_stand_in_gpib32 gpib-32 FAKE_GPIB_LEGACY_NI)
kerrow_windows_stand_in(kerrow_stand_in_ni4882_decorated ni4882 FAKE_GPIB_NI4882
                        FAKE_GPIB_DECORATED)
# NI's DLLs export their __stdcall calls under the plain names; the decorated
# stand-in keeps the names mingw's linker gives them on 32-bit Windows.
if(MINGW AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  foreach(target kerrow_stand_in_ni4882 kerrow_stand_in_gpib32)
    target_link_options(${target} PRIVATE "LINKER:--kill-at")
  endforeach()
endif()

# The scenario folders, laid out anew whenever a stand-in changes.
set(scenarios ${CMAKE_CURRENT_BINARY_DIR}/scenarios)
set(ni4882 $<TARGET_FILE:kerrow_stand_in_ni4882>)
set(gpib32 $<TARGET_FILE:kerrow_stand_in_gpib32>)
set(decorated $<TARGET_FILE:kerrow_stand_in_ni4882_decorated>)
add_custom_command(OUTPUT ${scenarios}/laid-out
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${scenarios}
  COMMAND ${CMAKE_COMMAND} -E make_directory
          ${scenarios}/none ${scenarios}/ni4882-only ${scenarios}/gpib-32-only ${scenarios}/both
          ${scenarios}/decorated-only ${scenarios}/decorated-and-gpib-32
  COMMAND ${CMAKE_COMMAND} -E copy ${ni4882} ${scenarios}/ni4882-only/ni4882.dll
  COMMAND ${CMAKE_COMMAND} -E copy ${gpib32} ${scenarios}/gpib-32-only/gpib-32.dll
  COMMAND ${CMAKE_COMMAND} -E copy ${ni4882} ${scenarios}/both/ni4882.dll
  COMMAND ${CMAKE_COMMAND} -E copy ${gpib32} ${scenarios}/both/gpib-32.dll
  COMMAND ${CMAKE_COMMAND} -E copy ${decorated} ${scenarios}/decorated-only/ni4882.dll
  COMMAND ${CMAKE_COMMAND} -E copy ${decorated} ${scenarios}/decorated-and-gpib-32/ni4882.dll
  COMMAND ${CMAKE_COMMAND} -E copy ${gpib32} ${scenarios}/decorated-and-gpib-32/gpib-32.dll
  COMMAND ${CMAKE_COMMAND} -E touch ${scenarios}/laid-out
  DEPENDS kerrow_stand_in_ni4882 kerrow_stand_in_gpib32 kerrow_stand_in_ni4882_decorated
  VERBATIM)
add_custom_target(kerrow_windows_scenarios DEPENDS ${scenarios}/laid-out)

add_executable(link_system_windows_tests windows_loader_test.cpp fake_library.cpp)
target_link_libraries(link_system_windows_tests PRIVATE kerrow_system_driver GTest::gtest_main)
target_include_directories(link_system_windows_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
add_dependencies(link_system_windows_tests kerrow_windows_scenarios)
gtest_discover_tests(link_system_windows_tests TEST_PREFIX "link.system.windows." NO_PRETTY_VALUES
                     DISCOVERY_TIMEOUT 30)
