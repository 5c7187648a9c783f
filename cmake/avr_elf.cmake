# qf_avr_elf(<name> SOURCES <file>... [DEFINES <NAME=value>...] [INCLUDES <dir>...]):
# an ATmega328P image built in the host build, for tests and benchmarks only (it never ships):
# <name>.elf in the current build folder, made by the target <name>_elf. The flags are the
# firmware build's own (cmake/avr-flags.cmake). Every header next to a source, and those of
# arduino/common, count as dependencies.
include(${CMAKE_CURRENT_LIST_DIR}/avr-flags.cmake)

function(qf_avr_elf name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;DEFINES;INCLUDES")
  if(NOT arg_SOURCES)
    message(FATAL_ERROR "qf_avr_elf(${name}): no SOURCES")
  endif()
  find_program(AVR_GCC avr-gcc REQUIRED)
  set(headers "")
  foreach(source IN LISTS arg_SOURCES)
    get_filename_component(folder ${source} DIRECTORY)
    file(GLOB folder_headers ${folder}/*.h)
    list(APPEND headers ${folder_headers})
  endforeach()
  file(GLOB common_headers ${PROJECT_SOURCE_DIR}/arduino/common/*.h)
  list(APPEND headers ${common_headers})
  list(REMOVE_DUPLICATES headers)
  list(TRANSFORM arg_DEFINES PREPEND -D)
  list(TRANSFORM arg_INCLUDES PREPEND -I)
  set(elf ${CMAKE_CURRENT_BINARY_DIR}/${name}.elf)
  add_custom_command(OUTPUT ${elf}
    COMMAND ${AVR_GCC} ${QF_AVR_C_FLAGS} ${QF_AVR_OPTIMISE} ${QF_AVR_LINK_FLAGS} ${arg_DEFINES}
            -I${PROJECT_SOURCE_DIR} ${arg_INCLUDES} -o ${elf} ${arg_SOURCES}
    DEPENDS ${arg_SOURCES} ${headers}
    VERBATIM)
  add_custom_target(${name}_elf DEPENDS ${elf})
endfunction()
