/*
 * Walks the addresses that both the image and the chip's bytes cover, keeps the first cell set by
 * the file that differs, and goes on to count the rest.
 */
#include "hexmulen/verify_image.h"

#include <algorithm>

namespace hexmulen {

std::optional<FlashDifference> FirstDifference(const FlashImage& image,
                                               std::span<const std::uint8_t> chip) {
  std::optional<FlashDifference> difference;
  const std::size_t end = std::min(chip.size(), FlashImage::kSize);
  for (std::size_t address = 0; address < end; ++address) {
    if (!image.Set.test(address) || image.Bytes[address] == chip[address]) continue;
    if (!difference) {
      // Count starts at 0 because the increment below counts this first difference too.
      difference = FlashDifference{static_cast<std::uint16_t>(address), chip[address],
                                   image.Bytes[address], 0};
    }
    ++difference->Count;
  }
  return difference;
}

}  // namespace hexmulen
