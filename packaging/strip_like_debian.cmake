# Run by CPack on the staged files before it makes the package: strips the
# programs and the simulator's library as Debian's dh_strip does, symbols
# and the compiler's .comment and .note sections; shared libraries keep what
# the loader needs (--strip-unneeded).
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file ${staged})
  if(IS_SYMLINK ${file})
    continue()
  endif()
  file(READ ${file} magic LIMIT 4 HEX)
  if(NOT magic STREQUAL "7f454c46")
    continue()
  endif()
  set(options --remove-section=.comment --remove-section=.note)
  if(file MATCHES "\\.so(\\.[0-9]+)*$")
    list(APPEND options --strip-unneeded)
  endif()
  execute_process(COMMAND ${CPACK_KERROW_STRIP} ${options} ${file} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "strip ${file} failed")
  endif()
endforeach()
