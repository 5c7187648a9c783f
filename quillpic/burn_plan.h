// Which words a burn sends, in which blocks and order: program memory (less the reserved
// calibration words unless forced), then data, then configuration, so that data protection
// set in the configuration word cannot stop the data from being verified.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "quillpic/device_info.h"
#include "quillpic/pic_hex.h"

namespace quillpic {

struct WriteBlock {
  std::uint32_t Address = 0;
  std::vector<std::uint16_t> Words;
  bool operator==(const WriteBlock&) const = default;
};

// The runs of consecutive words of `image` inside `range`.
std::vector<WriteBlock> BlocksInRange(const WordImage& image, const AddressRange& range);

struct BurnPlan {
  std::vector<WriteBlock> Program;
  std::vector<WriteBlock> Data;
  std::vector<WriteBlock> Config;
  std::size_t WordsOutside = 0;  // words of the file in none of the device's memories
};

BurnPlan PlanBurn(const WordImage& image, const DeviceInfo& device, bool forceCalibration);

// A word of the file that has bits its memory cannot hold (above 3FFF in program or
// configuration memory, above FF in data memory): such a file is refused before anything is
// erased, rather than written with those bits dropped.
struct WordTooWide {
  std::uint32_t Address = 0;
  std::uint16_t Word = 0;
  const char* Memory = "";  // "program", "configuration", "data"
  int Bits = 0;
};
std::optional<WordTooWide> FindWordTooWide(const WordImage& image, const DeviceInfo& device);

// Whether the file brings calibration words of its own (a word inside the reserved range that
// is not all ones), so that an erase without preserving them loses nothing. A device without
// reserved words has nothing to lose.
bool HasCalibrationData(const WordImage& image, const DeviceInfo& device);

}  // namespace quillpic
