# A host tool's install into a scratch DESTDIR: PROGRAM on the bin path with the relative link
# LINK beside it, both names giving the same answer to ARGS (status 0, output matching
# EXPECT), and a second install over our own link working too. With KEEPS_FOREIGN, another
# program's LINK (a file, or a link elsewhere) must be left alone and the install must say so.
#
#   cmake -DBUILD_DIR=<build> -DSCRATCH=<folder> -DCOMPONENT=<install component>
#         -DPROGRAM=<name> -DLINK=<name> [-DARGS=<arg;...>] -DEXPECT=<regex>
#         [-DKEEPS_FOREIGN=ON] -P install_check.cmake
foreach(parameter BUILD_DIR SCRATCH COMPONENT PROGRAM LINK EXPECT)
  if(NOT DEFINED ${parameter})
    message(FATAL_ERROR "install_check.cmake: -D${parameter}= is missing")
  endif()
endforeach()

function(install_component output_var)
  execute_process(
    COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix /opt/qf --component ${COMPONENT}
    RESULT_VARIABLE result OUTPUT_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "install failed: ${result}\n${output}")
  endif()
  set(${output_var} "${output}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${SCRATCH}")
set(ENV{DESTDIR} "${SCRATCH}")
set(bindir "${SCRATCH}/opt/qf/bin")

install_component(output)
if(NOT EXISTS "${bindir}/${PROGRAM}")
  message(FATAL_ERROR "no ${bindir}/${PROGRAM}")
endif()
if(NOT IS_SYMLINK "${bindir}/${LINK}")
  message(FATAL_ERROR "${bindir}/${LINK} is not a symbolic link")
endif()
file(READ_SYMLINK "${bindir}/${LINK}" target)
if(NOT target STREQUAL PROGRAM)
  message(FATAL_ERROR "${LINK} points to '${target}', not to ${PROGRAM} beside it")
endif()
execute_process(COMMAND "${bindir}/${PROGRAM}" ${ARGS}
                OUTPUT_VARIABLE by_name RESULT_VARIABLE status_name)
execute_process(COMMAND "${bindir}/${LINK}" ${ARGS}
                OUTPUT_VARIABLE by_link RESULT_VARIABLE status_link)
if(NOT status_name EQUAL 0 OR NOT status_link EQUAL 0 OR NOT by_name STREQUAL by_link
   OR NOT by_link MATCHES "${EXPECT}")
  message(FATAL_ERROR "${PROGRAM} and ${LINK} differ, or answer otherwise than '${EXPECT}' "
                      "(${status_name}, ${status_link}):\n${by_name}\n---\n${by_link}")
endif()
# Installing again over our own link is fine.
install_component(output)

if(KEEPS_FOREIGN)
  # Another tool's LINK, as a file and as a link elsewhere: kept as it is.
  set(other_script "#!/bin/sh\necho the other tool\n")
  foreach(kind file link)
    file(REMOVE "${bindir}/${LINK}")
    if(kind STREQUAL "file")
      file(WRITE "${bindir}/${LINK}" "${other_script}")
    else()
      file(CREATE_LINK /usr/local/bin/other-${LINK} "${bindir}/${LINK}" SYMBOLIC)
    endif()
    install_component(output)
    if(NOT output MATCHES "Skipping: [^\n]*${LINK} belongs to another program")
      message(FATAL_ERROR "no skip message for the other ${kind}:\n${output}")
    endif()
    if(kind STREQUAL "file")
      file(READ "${bindir}/${LINK}" content)
      if(NOT content STREQUAL other_script OR IS_SYMLINK "${bindir}/${LINK}")
        message(FATAL_ERROR "the other ${LINK} was replaced")
      endif()
    else()
      file(READ_SYMLINK "${bindir}/${LINK}" target)
      if(NOT target STREQUAL "/usr/local/bin/other-${LINK}")
        message(FATAL_ERROR "the other ${LINK} link was replaced by one to '${target}'")
      endif()
    endif()
  endforeach()
endif()
file(REMOVE_RECURSE "${SCRATCH}")
