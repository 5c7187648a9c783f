// The device vocabulary: the AVR parts with their avrdude part ids, and the PIC devices.
// Dialogs store indices into these tables, never texts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qf {

// The settings file stores indices into these tables, so an entry never changes its place:
// a new device is appended at the end of its table and the count raised.
inline constexpr std::uint32_t kAvrDeviceCount = 75;
inline constexpr std::uint32_t kPicDeviceCount = 24;
inline constexpr std::uint32_t kAvrAtmega328p = 31;
// Auto-detect keeps stored index 23, the PIC default since the first settings file. A new
// PIC goes after it (24, 25, ...); the list box still shows auto-detect last, through
// PicListPosition and PicStoredIndex.
inline constexpr std::uint32_t kPicAutoDetect = 23;

struct AvrDevice {
  const char* PartId;  // what avrdude takes after -p
  const char* Name;    // what the user sees
};

extern const std::array<AvrDevice, kAvrDeviceCount> kAvrDevices;
extern const std::array<const char*, kPicDeviceCount> kPicDeviceNames;

// The list box contents. AVR: in table order, position i is table index i. PIC: in table
// order with auto-detect moved to the end.
std::vector<std::string> BuildAvrDeviceList();
std::vector<std::string> BuildPicDeviceList();

// Between a PIC's stored index and its place in the list box, for a table of count entries;
// both are the identity while auto-detect is the table's last entry.
constexpr std::uint32_t PicListPosition(std::uint32_t storedIndex,
                                        std::uint32_t count = kPicDeviceCount) {
  if (storedIndex < kPicAutoDetect) return storedIndex;
  return storedIndex == kPicAutoDetect ? count - 1 : storedIndex - 1;
}
constexpr std::uint32_t PicStoredIndex(std::uint32_t listPosition,
                                       std::uint32_t count = kPicDeviceCount) {
  if (listPosition < kPicAutoDetect) return listPosition;
  return listPosition == count - 1 ? kPicAutoDetect : listPosition + 1;
}

// Table entries for a stored index; an index a damaged file put outside the table gives the
// entry of the given default index instead.
std::uint32_t ValidAvrIndex(std::uint32_t index, std::uint32_t fallback);
std::uint32_t ValidPicIndex(std::uint32_t index);  // auto-detect for a bad index
const AvrDevice& AvrDeviceAt(std::uint32_t index, std::uint32_t fallback);

}  // namespace qf
