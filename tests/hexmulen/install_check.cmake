# Checks that the install puts hexmulen on the bin path with the relative
# link hexmuleide beside it, and that both names give the same usage text.
file(REMOVE_RECURSE "${SCRATCH}")
set(ENV{DESTDIR} "${SCRATCH}")
execute_process(
  COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix /opt/qf --component flasher
  RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "install failed: ${result}")
endif()
set(bindir "${SCRATCH}/opt/qf/bin")
if(NOT EXISTS "${bindir}/hexmulen")
  message(FATAL_ERROR "no ${bindir}/hexmulen")
endif()
if(NOT IS_SYMLINK "${bindir}/hexmuleide")
  message(FATAL_ERROR "${bindir}/hexmuleide is not a symbolic link")
endif()
file(READ_SYMLINK "${bindir}/hexmuleide" target)
if(NOT target STREQUAL "hexmulen")
  message(FATAL_ERROR "hexmuleide points to '${target}', not to hexmulen beside it")
endif()
execute_process(COMMAND "${bindir}/hexmulen" OUTPUT_VARIABLE by_name RESULT_VARIABLE status_name)
execute_process(COMMAND "${bindir}/hexmuleide" OUTPUT_VARIABLE by_link RESULT_VARIABLE status_link)
if(NOT status_name EQUAL 0 OR NOT status_link EQUAL 0 OR NOT by_name STREQUAL by_link
   OR NOT by_link MATCHES "^Syntax:\nhexmulen action port filename")
  message(FATAL_ERROR "hexmulen and hexmuleide differ:\n${by_name}\n---\n${by_link}")
endif()
file(REMOVE_RECURSE "${SCRATCH}")
