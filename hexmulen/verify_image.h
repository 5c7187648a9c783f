// What a verify says: where the chip first holds another byte than the HEX file sets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "hexmulen/flash_image.h"

namespace hexmulen {

struct FlashDifference {
  std::uint16_t Address = 0;  // the first one
  std::uint8_t Chip = 0;
  std::uint8_t File = 0;
  std::size_t Count = 0;  // addresses that differ in all
};

// Compares the cells the file sets (the others are the file's gaps) with the chip's bytes;
// nothing when they are equal. Cells past the end of chip are left to the caller.
std::optional<FlashDifference> FirstDifference(const FlashImage& image,
                                               std::span<const std::uint8_t> chip);

}  // namespace hexmulen
