# Renders one manual page at 80 columns with every groff warning on; any word on standard
# error (an unknown macro, a bad escape, a line that cannot be broken) fails, and so does an
# unfilled line (an example, a command) wider than the 80 columns, which groff lets pass.
# The C locale keeps the output ASCII, one byte a column.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C MANWIDTH=80
          ${MAN} --warnings=w --local-file ${PAGE}
  OUTPUT_VARIABLE text
  ERROR_VARIABLE warnings
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "man ${PAGE}: status ${status}\n${warnings}")
endif()
string(REPEAT "[^\n]" 81 tooWide)
if(text MATCHES "${tooWide}")
  message(FATAL_ERROR "man ${PAGE}: a line is wider than 80 columns:\n${CMAKE_MATCH_0}")
endif()
foreach(heading NAME SYNOPSIS DESCRIPTION "EXIT STATUS" HARDWARE "SEE ALSO")
  if(NOT text MATCHES "\n${heading}\n")
    message(FATAL_ERROR "man ${PAGE}: no ${heading} section in\n${text}")
  endif()
endforeach()
