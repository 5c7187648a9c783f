// The device vocabulary: the AVR parts with their avrdude part ids, and the PIC devices.
// Dialogs store indices into these tables, never texts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qf {

// The settings file stores indices into these tables, so an entry never changes its place.
inline constexpr std::uint32_t kAvrDeviceCount = 75;
inline constexpr std::uint32_t kPicDeviceCount = 24;
inline constexpr std::uint32_t kAvrAtmega328p = 31;
inline constexpr std::uint32_t kPicAutoDetect = kPicDeviceCount - 1;

struct AvrDevice {
  const char* PartId;  // what avrdude takes after -p
  const char* Name;    // what the user sees
};

extern const std::array<AvrDevice, kAvrDeviceCount> kAvrDevices;
extern const std::array<const char*, kPicDeviceCount> kPicDeviceNames;

// The list box contents, in table order: position i is table index i.
std::vector<std::string> BuildAvrDeviceList();
std::vector<std::string> BuildPicDeviceList();

// Table entries for a stored index; an index a damaged file put outside the table gives the
// entry of the given default index instead.
std::uint32_t ValidAvrIndex(std::uint32_t index, std::uint32_t fallback);
std::uint32_t ValidPicIndex(std::uint32_t index);  // auto-detect for a bad index
const AvrDevice& AvrDeviceAt(std::uint32_t index, std::uint32_t fallback);

}  // namespace qf
