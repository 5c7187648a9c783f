# Installs the pages into a scratch prefix and asks man for each name (comma-separated),
# links included.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --component man --prefix ${PREFIX}
                OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "installing the man component failed: ${status}")
endif()
string(REPLACE "," ";" names "${NAMES}")
foreach(name ${names})
  execute_process(COMMAND ${MAN} -M ${PREFIX}/${MANDIR} -w ${name}
                  OUTPUT_VARIABLE where ERROR_VARIABLE error RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "man does not find ${name} under ${PREFIX}/${MANDIR}: ${error}")
  endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
