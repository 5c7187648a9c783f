# Writes the front end's firmware table: the rows of firmwares.cmake with the records of each
# firmware's HEX file, filled into the template.
# cmake -DOUT=file.cpp -DTEMPLATE=file.cpp.in [-DHEX_DIR=<AVR build folder>] -P embed_firmware.cmake
# Without HEX_DIR (a build without the AVR firmwares) every image is empty. With it, a listed
# firmware whose HEX file is missing or empty fails the build.
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/firmwares.cmake)

function(records_of path out_var)
  # file(READ), not file(STRINGS): the latter was seen to return garbage when run from
  # inside a build tree.
  file(READ "${path}" content)
  string(REPLACE "\r" "" content "${content}")  # avr-objcopy ends its lines with CR LF
  string(REGEX MATCHALL "[^\n]+" lines "${content}")
  set(body "")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^:[0-9A-F]+$")
      message(FATAL_ERROR "${path}: not an Intel HEX record: ${line}")
    endif()
    string(APPEND body "    \"${line}\",\n")
  endforeach()
  if(body STREQUAL "")
    message(FATAL_ERROR "${path}: no records")
  endif()
  set(${out_var} "${body}" PARENT_SCOPE)
endfunction()

function(c_text text out_var)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out_var} "\"${text}\"" PARENT_SCOPE)
endfunction()

set(QF_FIRMWARE_RECORDS "")
set(QF_FIRMWARE_ROWS "")
foreach(kind IN LISTS QF_FIRMWARES)
  set(folder "${QF_FIRMWARE_${kind}_FOLDER}")
  set(records "{}")
  if(HEX_DIR AND NOT folder STREQUAL "")
    set(hex "${HEX_DIR}/${folder}/${folder}.hex")
    if(NOT EXISTS "${hex}")
      message(FATAL_ERROR "firmware ${kind}: ${hex} is missing; the build would ship an empty image")
    endif()
    records_of("${hex}" body)
    string(APPEND QF_FIRMWARE_RECORDS "constexpr std::string_view k${kind}Records[] = {\n${body}};\n")
    set(records "k${kind}Records")
  endif()
  c_text("${QF_FIRMWARE_${kind}_MENU}" menu)
  c_text("${QF_FIRMWARE_${kind}_MESSAGE}" line)
  string(APPEND QF_FIRMWARE_ROWS "    {FirmwareKind::${kind}, ${menu}, ${line}, ${records}},\n")
endforeach()

configure_file("${TEMPLATE}" "${OUT}.new" @ONLY)
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
