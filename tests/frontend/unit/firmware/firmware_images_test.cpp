#include "frontend/firmware/firmware_images.h"

#include <gtest/gtest.h>

#include <string>

namespace qf {
namespace {

int Hex(std::string_view text, std::size_t at, std::size_t digits) {
  return std::stoi(std::string(text.substr(at, digits)), nullptr, 16);
}

// Every image the installer writes is a clean Intel HEX file: data records from 0x0000
// upwards without gaps, 16 bytes each but the last, only types 00 and 01, the end record last,
// all clear of the Uno's boot loader.
TEST(FirmwareImages, FollowTheImageRules) {
  for (const Firmware& firmware : Firmwares()) {
    const auto image = firmware.Records;
    if (image.empty()) continue;  // not part of this build
    const int k = static_cast<int>(firmware.Kind);
    ASSERT_GE(image.size(), 2u) << k;
    EXPECT_EQ(image.back(), ":00000001FF") << k;
    int next = 0;
    for (std::size_t i = 0; i + 1 < image.size(); ++i) {
      const std::string_view r = image[i];
      ASSERT_EQ(r.front(), ':') << k << " record " << i;
      ASSERT_EQ(r.find_first_not_of("0123456789ABCDEF", 1), std::string_view::npos) << r;
      const int count = Hex(r, 1, 2);
      ASSERT_EQ(r.size(), 11u + 2 * count) << r;
      EXPECT_EQ(Hex(r, 7, 2), 0) << r;  // data
      EXPECT_EQ(Hex(r, 3, 4), next) << r;
      if (i + 2 < image.size()) {
        EXPECT_EQ(count, 16) << r;
      }
      int sum = 0;
      for (std::size_t at = 1; at < r.size(); at += 2) sum += Hex(r, at, 2);
      EXPECT_EQ(sum & 0xFF, 0) << "checksum of " << r;
      next += count;
    }
    // The Uno's boot loader lives from 0x7000 up; the image must end below it.
    EXPECT_LT(next, 0x7000) << k;
    // Machine code for the Uno: it starts with the interrupt vector table (jmp instructions).
    EXPECT_EQ(image.front().substr(9, 4), "0C94") << k;
  }
}

TEST(FirmwareImages, ListedInKindOrder) {
  ASSERT_EQ(Firmwares().size(), static_cast<std::size_t>(kFirmwareCount));
  for (int i = 0; i < kFirmwareCount; ++i) {
    const Firmware& firmware = Firmwares()[i];
    EXPECT_EQ(static_cast<int>(firmware.Kind), i);
    EXPECT_EQ(FirmwareImage(firmware.Kind).data(), firmware.Records.data()) << i;
  }
}

TEST(FirmwareImages, ThisBuildHoldsTheProgrammersItCompiles) {
#ifdef QF_HAVE_FIRMWARES
  EXPECT_FALSE(FirmwareImage(FirmwareKind::Stk).empty());
  EXPECT_FALSE(FirmwareImage(FirmwareKind::Mcs).empty());
  EXPECT_FALSE(FirmwareImage(FirmwareKind::Pic).empty());
#else
  for (const Firmware& firmware : Firmwares()) EXPECT_TRUE(firmware.Records.empty());
#endif
}

}  // namespace
}  // namespace qf
