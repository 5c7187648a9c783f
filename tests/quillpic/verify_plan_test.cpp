// What a verify compares and what it names: the words a burn writes, under the bits the chip
// keeps, and the first address where the chip holds something else.
#include <gtest/gtest.h>

#include "quillpic/verify_plan.h"
#include "tests/quillpic/device_fixtures.h"

namespace quillpic {
namespace {

DeviceInfo Pic16f628a() {
  DeviceInfo d = Pic12f675();
  d.Name = "pic16f628a";
  d.Program = AddressRange{0, 0x7FF};
  d.Reserved.reset();
  return d;
}

// A file with a word in each memory, the reserved words, the ID and a word past the EEPROM.
WordImage File() {
  return {{0x0010, 0x2805}, {0x03FF, 0x3455}, {0x2000, 0x0001}, {0x2004, 0x1234},
          {0x2006, 0x0FC3}, {0x2007, 0x3FB4}, {0x2100, 0x0042}, {0x2180, 0x0042}};
}

TEST(VerifyPlan, ComparesWhatABurnWritesUnderTheBitsTheChipKeeps) {
  struct Case {
    const char* Name;
    DeviceInfo Device;
    bool Force;
    VerifyPlan Expected;
  };
  const Case cases[] = {
      // OSCCAL and the bandgap bits are the chip's own; bits 11:9 do not exist there.
      {"calibrated part",
       Pic12f675(),
       false,
       {{0x0010, {0x2805, 0x3FFF}},
        {0x2000, {0x0001, 0x3FFF}},
        {0x2007, {0x01B4, 0x01FF}},
        {0x2100, {0x42, 0xFF}}}},
      {"calibrated part, forced",
       Pic12f675(),
       true,
       {{0x0010, {0x2805, 0x3FFF}},
        {0x03FF, {0x3455, 0x3FFF}},
        {0x2000, {0x0001, 0x3FFF}},
        {0x2007, {0x31B4, 0x31FF}},
        {0x2100, {0x42, 0xFF}}}},
      {"part without calibration",
       Pic16f628a(),
       false,
       {{0x0010, {0x2805, 0x3FFF}},
        {0x03FF, {0x3455, 0x3FFF}},
        {0x2000, {0x0001, 0x3FFF}},
        {0x2007, {0x3FB4, 0x3FFF}},
        {0x2100, {0x42, 0xFF}}}},
  };
  for (const Case& c : cases) {
    const VerifyPlan plan = PlanVerify(File(), c.Device, c.Force);
    EXPECT_EQ(plan.size(), c.Expected.size()) << c.Name;
    for (const auto& [address, word] : c.Expected) {
      ASSERT_TRUE(plan.count(address)) << c.Name << " " << std::hex << address;
      EXPECT_EQ(plan.at(address).Word, word.Word) << c.Name << " " << std::hex << address;
      EXPECT_EQ(plan.at(address).Mask, word.Mask) << c.Name << " " << std::hex << address;
    }
  }
}

TEST(VerifyPlan, ReadsOneSpanPerMemoryThatHasWords) {
  const VerifyPlan plan =
      PlanVerify({{0x0005, 1}, {0x0100, 2}, {0x2101, 3}, {0x2140, 4}}, Pic16f628a(), false);
  const std::vector<AddressRange> expected = {{0x0005, 0x0100}, {0x2101, 0x2140}};
  EXPECT_EQ(VerifyReads(plan, Pic16f628a()), expected);
}

TEST(VerifyPlan, NamesTheFirstDifferenceAndCountsThemAll) {
  const VerifyPlan plan = PlanVerify(File(), Pic12f675(), false);
  WordImage chip = {{0x0010, 0x2805}, {0x2000, 0x0001}, {0x2007, 0x11B4}, {0x2100, 0x0042}};
  EXPECT_FALSE(FirstDifference(plan, chip)) << "bandgap bits and bits 11:9 are not compared";

  struct Case {
    std::uint32_t Address;
    std::uint16_t Chip;
    const char* Memory;
  };
  for (const Case& c :
       {Case{0x0010, 0x2804, "program memory"}, Case{0x2000, 0x0000, "user IDs"},
        Case{0x2007, 0x11B0, "configuration"}, Case{0x2100, 0x0043, "data memory"}}) {
    WordImage changed = chip;
    changed[c.Address] = c.Chip;
    const auto difference = FirstDifference(plan, changed);
    ASSERT_TRUE(difference) << c.Memory;
    EXPECT_EQ(difference->Address, c.Address);
    EXPECT_EQ(difference->Chip, c.Chip & plan.at(c.Address).Mask);
    EXPECT_EQ(difference->File, plan.at(c.Address).Word);
    EXPECT_STREQ(difference->Memory, c.Memory);
    EXPECT_EQ(difference->Count, 1u);
  }

  chip[0x2100] = 0x0000;
  chip.erase(0x0010);  // not read at all: differs too
  const auto difference = FirstDifference(plan, chip);
  ASSERT_TRUE(difference);
  EXPECT_EQ(difference->Address, 0x0010u);
  EXPECT_EQ(difference->Count, 2u);
}

}  // namespace
}  // namespace quillpic
