# Writes a C++ source holding the firmware HEX files as constant record texts.
# cmake -DOUT=file.cpp -DSTK=stk.hex -DMCS=mcs.hex -DPIC=pic.hex -P embed_firmware.cmake
# A firmware whose file is not given or missing is embedded as an empty image.
cmake_minimum_required(VERSION 3.20)
function(records_of path out_var)
  set(body "")
  if(path AND EXISTS "${path}")
    # file(READ), not file(STRINGS): the latter was seen to return garbage when run from
    # inside a build tree.
    file(READ "${path}" content)
    string(REPLACE "\r" "" content "${content}")  # avr-objcopy ends its lines with CR LF
    string(REGEX MATCHALL "[^\n]+" lines "${content}")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "^:[0-9A-F]+$")
        message(FATAL_ERROR "${path}: not an Intel HEX record: ${line}")
      endif()
      string(APPEND body "    \"${line}\",\n")
    endforeach()
  endif()
  set(${out_var} "${body}" PARENT_SCOPE)
endfunction()

records_of("${STK}" stk)
records_of("${MCS}" mcs)
records_of("${PIC}" pic)

set(text "// Made by the build from the programmer firmwares; do not edit.
#include \"frontend/firmware/firmware_images.h\"

namespace qf {
namespace {
")
foreach(name stk mcs pic)
  if("${${name}}" STREQUAL "")
    string(APPEND text "constexpr std::span<const std::string_view> k_${name}{};\n")
  else()
    string(APPEND text "constexpr std::string_view k_${name}_records[] = {\n${${name}}};\n")
    string(APPEND text "constexpr std::span<const std::string_view> k_${name}{k_${name}_records};\n")
  endif()
endforeach()
string(APPEND text "}  // namespace

std::span<const std::string_view> FirmwareImage(FirmwareKind kind) {
  switch (kind) {
    case FirmwareKind::Stk: return k_stk;
    case FirmwareKind::Mcs: return k_mcs;
    case FirmwareKind::Pic: return k_pic;
  }
  return {};
}

}  // namespace qf
")
file(WRITE "${OUT}.new" "${text}")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
