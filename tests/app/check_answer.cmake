# Runs PROGRAM with ARGUMENT and no display at all (no X11, no Wayland, no
# platform chosen) and checks its exit status and both outputs: the command
# line is answered before the toolkit would look for a display.
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})
unset(ENV{QT_QPA_PLATFORM})
execute_process(COMMAND ${PROGRAM} ${ARGUMENT}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
set(failures "")
if(NOT status STREQUAL STATUS)
  string(APPEND failures "exit status ${status}, expected ${STATUS}\n")
endif()
if(NOT out MATCHES "${STDOUT_REGEX}")
  string(APPEND failures "standard output does not match ${STDOUT_REGEX}\n")
endif()
if(NOT err MATCHES "${STDERR_REGEX}")
  string(APPEND failures "standard error does not match ${STDERR_REGEX}\n")
endif()
if(failures)
  message(FATAL_ERROR "${PROGRAM} ${ARGUMENT}:\n${failures}"
                      "--- standard output:\n${out}--- standard error:\n${err}")
endif()
