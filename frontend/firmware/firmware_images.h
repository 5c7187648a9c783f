// The programmer firmwares the front end installs on the Arduino, as Intel HEX record texts
// (":" and capital hex digits, no line ends), data records from 0x0000 upwards, the end record
// last. The build embeds them from the firmwares it compiles; cmake/firmwares.cmake lists them.
#pragma once

#include <span>
#include <string_view>

#include "frontend/firmware/firmware_kinds.h"

namespace qf {

struct Firmware {
  FirmwareKind Kind;
  const char* MenuText;     // hot key in tildes; the trailing blanks set the menu's width
  const char* InstallLine;  // "Installing new firmware: quillforge as a ... programmer"
  std::span<const std::string_view> Records;  // empty when this build holds no such firmware
};

// Every firmware, in menu order: position i is FirmwareKind i.
std::span<const Firmware> Firmwares();

// Empty when this build holds no such firmware.
std::span<const std::string_view> FirmwareImage(FirmwareKind kind);

}  // namespace qf
