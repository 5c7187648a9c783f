# The wiring every C++ test folder shares, so that a suite is one call and a firmware path has
# one form.
#
# qf_add_test_suite(<name> SOURCES <file>... [LIBRARIES <lib>...] [FIRMWARES <folder>...]
#                   [DEFINES <NAME=value>...] [DEPENDS <target>...] [PREFIX <text>]
#                   [TIMEOUT <seconds>])
#   An executable <name> of the sources with GoogleTest's main, its cases found by ctest.
#   FIRMWARES: each programmer firmware of arduino/<folder> as <FOLDER>_FIRMWARE, the full path
#   of its .elf (a test that wants the .hex beside it swaps the extension), built first.
#   DEPENDS: targets built before the suite (the programs its DEFINES name).
#   PREFIX: put before each case's name in ctest. TIMEOUT: per case, in seconds.
#
# qf_test_firmwares(<target> <PRIVATE|PUBLIC> <folder>...)
#   FIRMWARES above, for a test library or executable made otherwise.
#
# qf_add_stall_firmware(<name> <stall byte> <folder> <arduino/common source>...)
#   The firmware of arduino/<folder> with the named sources of arduino/common, built with
#   WATCHDOG_TEST_STALL so that the stall byte makes it stop making progress, for the watchdog
#   tests. Built outside the firmware build, so it never ships: <name>.elf in the current build
#   folder, target <name>_elf.
include(${CMAKE_CURRENT_LIST_DIR}/avr_elf.cmake)

function(qf_add_test_suite name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PREFIX;TIMEOUT"
                        "SOURCES;LIBRARIES;FIRMWARES;DEFINES;DEPENDS")
  if(NOT arg_SOURCES)
    message(FATAL_ERROR "qf_add_test_suite(${name}): no SOURCES")
  endif()
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} GTest::gtest_main)
  qf_test_firmwares(${name} PRIVATE ${arg_FIRMWARES})
  if(arg_DEFINES)
    target_compile_definitions(${name} PRIVATE ${arg_DEFINES})
  endif()
  if(arg_DEPENDS)
    add_dependencies(${name} ${arg_DEPENDS})
  endif()
  set(discover ${name} NO_PRETTY_VALUES)
  if(DEFINED arg_PREFIX)
    list(APPEND discover TEST_PREFIX ${arg_PREFIX})
  endif()
  if(DEFINED arg_TIMEOUT)
    list(APPEND discover PROPERTIES TIMEOUT ${arg_TIMEOUT})
  endif()
  gtest_discover_tests(${discover})
endfunction()

function(qf_test_firmwares target scope)
  foreach(folder IN LISTS ARGN)
    string(TOUPPER ${folder} upper)
    target_compile_definitions(${target} ${scope}
      ${upper}_FIRMWARE="${QF_ARDUINO_BINARY_DIR}/${folder}/${folder}.elf")
  endforeach()
  if(ARGN)
    add_dependencies(${target} arduino_firmwares)
  endif()
endfunction()

function(qf_add_stall_firmware name stall_byte folder)
  # CONFIGURE_DEPENDS: a new firmware source joins the stall build without a new cmake run.
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/arduino/${folder}/*.c)
  foreach(common IN LISTS ARGN)
    list(APPEND sources ${PROJECT_SOURCE_DIR}/arduino/common/${common})
  endforeach()
  qf_avr_elf(${name} SOURCES ${sources} DEFINES WATCHDOG_TEST_STALL=${stall_byte})
endfunction()
