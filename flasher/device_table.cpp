/*
 * Maps a device code to its printed lines, name and flash size, and decides from code and address
 * where a page pause falls.
 */
#include "flasher/device_table.h"

#include <array>

namespace hexmulen {
namespace {

constexpr std::array<DeviceInfo, 6> kDevices{{
    {23, "Device   : AT89S2051", "pagemode : 32 Byte", "AT89S2051", 2048},
    {43, "Device   : AT89S4051", "pagemode : 32 Byte", "AT89S4051", 4096},
    {51, "Device   : AT89S51", "pagemode : not used", "AT89S51", 4096},
    {52, "Device   : AT89S52", "pagemode : not used", "AT89S52", 8192},
    // Either chip; the larger one bounds what may be written.
    {69, "Device   : AT89S51 or AT89S52 with corrupted ID", "pagemode : not used",
     "AT89S51 or AT89S52", 8192},
    {73, "Device   : AT89S8253", "pagemode : 64 Byte", "AT89S8253", 12288},
}};

}  // namespace

std::optional<DeviceInfo> FindDevice(std::uint8_t code) {
  for (const DeviceInfo& device : kDevices) {
    if (device.Code == code) return device;
  }
  return std::nullopt;
}

// Codes 50 to 70 get no pause at any address. Address 0 counts as a page start for the others;
// with code 73, address 32 gives false and 64 gives true.
bool NeedsPagePause(std::uint8_t deviceCode, std::uint16_t address) {
  if (deviceCode > 70 && address % 64 == 0) return true;
  if (deviceCode < 50 && address % 32 == 0) return true;
  return false;
}

}  // namespace hexmulen
