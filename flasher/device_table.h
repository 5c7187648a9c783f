// What the flasher knows about the AT89S devices, keyed by the device code
// that identification gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace hexmulen {

// Identification result for an adapter that did not answer.
inline constexpr std::uint8_t kNoAnswer = 255;

struct DeviceInfo {
  std::uint8_t Code;
  std::string_view DeviceLine;
  std::string_view PagemodeLine;
  std::string_view Name;
  std::size_t FlashSize;  // bytes of program flash
};

// The known device for a code, or nothing for codes that name none.
std::optional<DeviceInfo> FindDevice(std::uint8_t code);

// Whether the byte at this address starts a flash page, after which the
// adapter needs an extra pause to program the page. Codes below 50 are paced
// as 32-byte pages and codes above 70 as 64-byte pages, known or not.
bool NeedsPagePause(std::uint8_t deviceCode, std::uint16_t address);

}  // namespace hexmulen
