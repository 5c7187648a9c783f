#include "hexmulen/verify_image.h"

#include <gtest/gtest.h>

#include <vector>

#include "hexmulen/flash_image.h"

namespace hexmulen {
namespace {

// A file that sets 0000-000F and 0100-010F (a gap between), against an 8 KiB chip.
struct Fixture {
  FlashImage image;
  std::vector<std::uint8_t> chip = std::vector<std::uint8_t>(8192, 0xFF);
  Fixture() {
    for (unsigned a : {0x000u, 0x100u}) {
      for (unsigned i = 0; i < 16; ++i) {
        image.Bytes[a + i] = static_cast<std::uint8_t>(a + i * 7);
        image.Set.set(a + i);
        chip[a + i] = image.Bytes[a + i];
      }
    }
    image.LastAddress = 0x10F;
  }
};

TEST(Verify, EqualWhereTheFileSetsBytesWhateverTheGapsHold) {
  Fixture f;
  f.chip[0x050] = 0x00;   // in the gap: not the file's
  f.chip[0x1000] = 0x12;  // past the file
  EXPECT_FALSE(FirstDifference(f.image, f.chip));
}

TEST(Verify, NamesTheFirstDifferenceAndCountsThemAll) {
  struct Case {
    std::vector<unsigned> Changed;
    unsigned First;
  };
  for (const Case& c :
       {Case{{0x000}, 0x000}, Case{{0x10F}, 0x10F}, Case{{0x105, 0x003, 0x10F}, 0x003}}) {
    Fixture f;
    for (const unsigned a : c.Changed) f.chip[a] ^= 0x81;
    const auto difference = FirstDifference(f.image, f.chip);
    ASSERT_TRUE(difference);
    EXPECT_EQ(difference->Address, c.First);
    EXPECT_EQ(difference->File, f.image.Bytes[c.First]);
    EXPECT_EQ(difference->Chip, f.image.Bytes[c.First] ^ 0x81);
    EXPECT_EQ(difference->Count, c.Changed.size());
  }
}

// The cells past the end of a smaller chip are the caller's to refuse.
TEST(Verify, ComparesNoFurtherThanTheChip) {
  Fixture f;
  f.chip.resize(0x100);
  f.image.Bytes[0x100] ^= 0xFF;
  EXPECT_FALSE(FirstDifference(f.image, f.chip));
}

}  // namespace
}  // namespace hexmulen
