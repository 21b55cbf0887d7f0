# What the configure leaves out for want of a library, told in one status
# line at its end: a build on the build set alone reads as complete, not as
# a list of look-ups that failed.

# Notes one part left out, with the reason in the words of the caller.
function(kerrow_left_out what)
  set_property(GLOBAL APPEND PROPERTY KERROW_LEFT_OUT "${what}")
endfunction()

# The one line, when anything was left out.
function(kerrow_report_left_out)
  get_property(left_out GLOBAL PROPERTY KERROW_LEFT_OUT)
  if(left_out)
    list(JOIN left_out "; " text)
    message(STATUS "Left out: ${text}. scripts/bootstrap --test installs what they need.")
  endif()
endfunction()
