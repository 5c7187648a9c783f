// The programmer firmwares the front end installs on the Arduino, as Intel HEX record texts
// (":" and capital hex digits, no line ends), data records from 0x0000 upwards, the end record
// last. The build embeds them from the firmwares it compiles.
#pragma once

#include <span>
#include <string_view>

namespace qf {

enum class FirmwareKind { Stk = 0, Mcs = 1, Pic = 2 };

// Empty when this build holds no such firmware.
std::span<const std::string_view> FirmwareImage(FirmwareKind kind);

}  // namespace qf
