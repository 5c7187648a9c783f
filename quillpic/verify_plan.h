// What a verify compares: the words a burn with the same options writes, each under the bits
// the chip keeps of it, and where the chip first holds something else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "quillpic/device_info.h"
#include "quillpic/pic_hex.h"

namespace quillpic {

struct CheckedWord {
  std::uint16_t Word = 0;
  std::uint16_t Mask = 0;  // the bits compared
};

// Word address to what the chip must hold there. Left out: the words a burn leaves alone (the
// reserved words 2004-2006 with the device ID, calibration words unless forced); on parts with
// a calibration word in program memory, 2007's bandgap bits unless forced and its bits 11:9,
// which those parts do not have.
using VerifyPlan = std::map<std::uint32_t, CheckedWord>;

VerifyPlan PlanVerify(const WordImage& image, const DeviceInfo& device, bool forceCalibration);

// The spans to read: in each memory, from its first planned word to its last.
std::vector<AddressRange> VerifyReads(const VerifyPlan& plan, const DeviceInfo& device);

struct VerifyDifference {
  std::uint32_t Address = 0;  // the first one
  std::uint16_t Chip = 0;
  std::uint16_t File = 0;
  const char* Memory = "";  // "program memory", "data memory", "user IDs", "configuration"
  std::size_t Count = 0;    // words that differ in all
};

// Nothing when the chip holds every planned word; a planned word missing from `chip` differs.
std::optional<VerifyDifference> FirstDifference(const VerifyPlan& plan, const WordImage& chip);

}  // namespace quillpic
