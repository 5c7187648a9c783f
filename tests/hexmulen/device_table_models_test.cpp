// hexmulen's device table against the bench's AT89S models: the same chips, codes, flash
// sizes and page pacing, so neither table can drift from the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "hexmulen/device_table.h"
#include "simuno/at89s_chip.h"

namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return lower;
}

TEST(DeviceTableModels, EveryModelHasItsRowAndEveryRowItsModel) {
  std::size_t largestS5x = 0;
  for (const simuno::At89sChip& chip : simuno::At89sChips()) {
    SCOPED_TRACE(std::string(chip.Name));
    // The code the firmware sends is the middle signature byte.
    const auto device = hexmulen::FindDevice(hexmulen::DecimalReading(chip.Signature[1]));
    ASSERT_TRUE(device) << "no hexmulen row for the model";
    EXPECT_EQ(Lower(device->Name), chip.Name);
    EXPECT_EQ(device->FlashSize, chip.FlashSize);
    if (chip.EnableEcho) {
      largestS5x = std::max<std::size_t>(largestS5x, chip.FlashSize);
    }
  }
  for (const hexmulen::DeviceInfo& device : hexmulen::KnownDevices()) {
    SCOPED_TRACE(std::string(device.Name));
    const simuno::At89sChip* chip = simuno::FindAt89sChip(Lower(device.Name));
    if (device.Code == hexmulen::DecimalReading(0x69)) {
      // A chip that echoes the enable but has neither signature: either S5x, the larger bounds.
      EXPECT_FALSE(chip);
      EXPECT_EQ(device.FlashSize, largestS5x);
      continue;
    }
    ASSERT_TRUE(chip) << "hexmulen row without a bench model";
    EXPECT_EQ(device.Code, hexmulen::DecimalReading(chip->Signature[1]));
  }
}

// Page writers are paced at their own page size; the S5x write bytes and are never paced.
TEST(DeviceTableModels, PagePacingFitsEachModelsPages) {
  for (const simuno::At89sChip& chip : simuno::At89sChips()) {
    SCOPED_TRACE(std::string(chip.Name));
    const auto device = hexmulen::FindDevice(hexmulen::DecimalReading(chip.Signature[1]));
    ASSERT_TRUE(device);
    const bool pages = device->PagemodeLine != "pagemode : not used";
    EXPECT_EQ(chip.EnableEcho, !pages);
    if (pages) {
      EXPECT_EQ(device->PagemodeLine, "pagemode : " + std::to_string(chip.PageSize) + " Byte");
    }
    for (std::uint16_t address = 0; address < 2 * chip.PageSize;
         address = static_cast<std::uint16_t>(address + 16)) {
      EXPECT_EQ(hexmulen::NeedsPagePause(device->Code, address),
                pages && address % chip.PageSize == 0)
          << "address " << address;
    }
  }
}

}  // namespace
