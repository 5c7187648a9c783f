// What a burn sends: blocks per memory, in program-data-config order, calibration words kept
// out unless forced.
#include <gtest/gtest.h>

#include "quillpic/burn_plan.h"
#include "tests/quillpic/device_fixtures.h"

namespace quillpic {
namespace {

// Values climb with the addresses, so a word's value tells its place in the run: with the default
// base, first + 5 holds 0x1005.
WordImage Consecutive(std::uint32_t first, std::uint32_t count, std::uint16_t base = 0x1000) {
  WordImage image;
  for (std::uint32_t i = 0; i < count; ++i) image[first + i] = static_cast<std::uint16_t>(base + i);
  return image;
}

// Keeps only each block's address and length, so layout is compared apart from contents.
std::vector<std::pair<std::uint32_t, std::size_t>> Shape(const std::vector<WriteBlock>& blocks) {
  std::vector<std::pair<std::uint32_t, std::size_t>> shape;
  for (const WriteBlock& b : blocks) shape.emplace_back(b.Address, b.Words.size());
  return shape;
}

TEST(BurnPlan, SplitsIntoRunsClippedToEachMemory) {
  WordImage image = Consecutive(0x3F0, 0x20);  // 0x3F0-0x40F: crosses the end of program memory
  image.merge(Consecutive(0x000, 5));
  image.merge(Consecutive(0x2000, 4));
  image[0x2007] = 0x3F84;
  image.merge(Consecutive(0x2100, 3, 0x00));
  image.merge(Consecutive(0x2180, 2, 0x00));  // past the EEPROM
  DeviceInfo device = Pic12f675();
  device.Reserved.reset();
  const BurnPlan plan = PlanBurn(image, device, false);
  EXPECT_EQ(Shape(plan.Program),
            (std::vector<std::pair<std::uint32_t, std::size_t>>{{0x000, 5}, {0x3F0, 16}}));
  EXPECT_EQ(Shape(plan.Config),
            (std::vector<std::pair<std::uint32_t, std::size_t>>{{0x2000, 4}, {0x2007, 1}}));
  EXPECT_EQ(Shape(plan.Data), (std::vector<std::pair<std::uint32_t, std::size_t>>{{0x2100, 3}}));
  EXPECT_EQ(plan.WordsOutside, 16u + 2u);
  EXPECT_EQ(plan.Program[1].Words.front(), 0x1000);
  EXPECT_EQ(plan.Config[1].Words, std::vector<std::uint16_t>{0x3F84});
}

TEST(BurnPlan, CalibrationWordsOnlyWhenForced) {
  const WordImage image = Consecutive(0x3F8, 8);  // the last eight program words, OSCCAL among them
  EXPECT_EQ(Shape(PlanBurn(image, Pic12f675(), false).Program),
            (std::vector<std::pair<std::uint32_t, std::size_t>>{{0x3F8, 7}}));
  EXPECT_EQ(Shape(PlanBurn(image, Pic12f675(), true).Program),
            (std::vector<std::pair<std::uint32_t, std::size_t>>{{0x3F8, 8}}));
  // Words only inside the reserved range: nothing to write at all.
  EXPECT_TRUE(PlanBurn(Consecutive(0x3FF, 1), Pic12f675(), false).Program.empty());
}

// True needs a word in the reserved range that is not all ones, so 0x3480 counts at 0x3FF but not
// at 0x3FE. A device without a reserved range has nothing to preserve and yields true even for an
// empty image.
TEST(BurnPlan, CalibrationDataInTheFile) {
  DeviceInfo noReserved = Pic12f675();
  noReserved.Reserved.reset();
  const struct {
    WordImage Image;
    const DeviceInfo Device;
    bool Expected;
  } cases[] = {
      {{{0x3FF, 0x3480}}, Pic12f675(), true},
      {{{0x3FF, 0x3FFF}}, Pic12f675(), false},  // an erased OSCCAL is no calibration
      {{{0x3FE, 0x3480}}, Pic12f675(), false},
      {{}, Pic12f675(), false},
      {{}, noReserved, true},
  };
  for (const auto& c : cases) EXPECT_EQ(HasCalibrationData(c.Image, c.Device), c.Expected);
}

}  // namespace
}  // namespace quillpic
