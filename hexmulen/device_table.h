// What the flasher knows about the AT89S devices, keyed by the device code
// that identification gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace hexmulen {

// A device code is the two hex digits the firmware sends for the chip (its middle
// signature byte, 0x51 for an AT89S51) read as a decimal number: 51. The host tool
// has always read them so, and its page pacing is written in those numbers.
using DeviceCode = std::uint8_t;

// The device code of the byte the firmware sends as two hex digits (both 0-9).
constexpr DeviceCode DecimalReading(std::uint8_t firmwareByte) {
  return static_cast<DeviceCode>((firmwareByte >> 4) * 10 + (firmwareByte & 0x0F));
}

// Identification result for an adapter that did not answer.
inline constexpr DeviceCode kNoAnswer = 255;

struct DeviceInfo {
  DeviceCode Code;
  std::string_view DeviceLine;
  std::string_view PagemodeLine;
  std::string_view Name;
  std::size_t FlashSize;  // bytes of program flash
};

// The known device for a code, or nothing for codes that name none.
std::optional<DeviceInfo> FindDevice(DeviceCode code);

// Every device the flasher knows, in the order of their codes.
std::span<const DeviceInfo> KnownDevices();

// Whether the byte at this address starts a flash page, after which the
// adapter needs an extra pause to program the page. Device codes below 50
// (the x051 parts, 0x23 and 0x43) are paced as 32-byte pages and codes above
// 70 (the S8253's 0x73) as 64-byte pages, known or not.
bool NeedsPagePause(DeviceCode deviceCode, std::uint16_t address);

}  // namespace hexmulen
