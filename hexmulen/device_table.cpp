/*
 * Matches an identified device code against a fixed table, and decides from the code alone where a
 * write must pause for a page.
 */
#include "hexmulen/device_table.h"

#include <array>

namespace hexmulen {
namespace {

// Codes go through DecimalReading, so 0x73 is stored as 73 (7 * 10 + 3), the form identification
// returns. Keep the entries in ascending code order, which KnownDevices() promises.
constexpr std::array kDevices{
    DeviceInfo{.Code = DecimalReading(0x23),
               .DeviceLine = "Device   : AT89S2051",
               .PagemodeLine = "pagemode : 32 Byte",
               .Name = "AT89S2051",
               .FlashSize = 2048},
    DeviceInfo{.Code = DecimalReading(0x43),
               .DeviceLine = "Device   : AT89S4051",
               .PagemodeLine = "pagemode : 32 Byte",
               .Name = "AT89S4051",
               .FlashSize = 4096},
    DeviceInfo{.Code = DecimalReading(0x51),
               .DeviceLine = "Device   : AT89S51",
               .PagemodeLine = "pagemode : not used",
               .Name = "AT89S51",
               .FlashSize = 4096},
    DeviceInfo{.Code = DecimalReading(0x52),
               .DeviceLine = "Device   : AT89S52",
               .PagemodeLine = "pagemode : not used",
               .Name = "AT89S52",
               .FlashSize = 8192},
    // Either chip; the larger one bounds what may be written.
    DeviceInfo{.Code = DecimalReading(0x69),
               .DeviceLine = "Device   : AT89S51 or AT89S52 with corrupted ID",
               .PagemodeLine = "pagemode : not used",
               .Name = "AT89S51 or AT89S52",
               .FlashSize = 8192},
    DeviceInfo{.Code = DecimalReading(0x73),
               .DeviceLine = "Device   : AT89S8253",
               .PagemodeLine = "pagemode : 64 Byte",
               .Name = "AT89S8253",
               .FlashSize = 12288},
};

}  // namespace

// The returned copy stays usable because its string views point at literals. An unlisted code
// gives nothing, and with it no flash size.
std::optional<DeviceInfo> FindDevice(DeviceCode code) {
  for (const DeviceInfo& device : kDevices) {
    if (device.Code == code) return device;
  }
  return std::nullopt;
}

std::span<const DeviceInfo> KnownDevices() { return kDevices; }

bool NeedsPagePause(DeviceCode deviceCode, std::uint16_t address) {
  // Address 0 counts as a page start too: code 73 pauses at 0, 64, 128. Codes 50 to 70, such as
  // 51, 52 and 69, match neither test.
  if (deviceCode > 70 && address % 64 == 0) return true;
  if (deviceCode < 50 && address % 32 == 0) return true;
  return false;
}

}  // namespace hexmulen
