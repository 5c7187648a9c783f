// The AVR model's clock, from its fuses, its crystal and the XTAL1 wire, and the SCK it can
// follow: each phase longer than 2 CPU clocks below 12 MHz, longer than 3 from 12 MHz on.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>

#include "simuno/avr_target.h"
#include "tests/simuno/avr_wire.h"

namespace {

using qf::test::AvrWire;

struct ClockCase {
  const char* Name;
  const char* Part;
  std::uint8_t LowFuse;
  double CrystalHz;
  std::uint64_t Xtal1Period;  // Uno cycles of the clock on XTAL1; 0: none
  double CpuHz;
  std::uint64_t FastestRight;  // SCK phase in Uno cycles that still reads right
  std::uint64_t TooFast;       // the next shorter one, which must read wrong
};

void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.Name; }

// Enter, read the signature and the low fuse, all at one SCK phase; true if all read right.
bool ReadsRight(const ClockCase& c, std::uint64_t halfPeriod, std::string* refusals) {
  simuno::AvrBoard board;
  board.LowFuse = c.LowFuse;
  board.CrystalHz = c.CrystalHz;
  simuno::AvrTarget target(*simuno::FindAvrPart(c.Part), board);
  AvrWire wire(target);
  wire.SetXtal1Period(c.Xtal1Period);
  wire.SetHalfPeriod(halfPeriod);
  bool right = wire.Enter();
  for (std::uint8_t i = 0; i < 3; ++i)
    right = wire.Read(0x30, 0x00, i) == target.Part().Signature[i] && right;
  right = wire.Read(0x50, 0x00, 0x00) == c.LowFuse && right;
  EXPECT_DOUBLE_EQ(target.ClockHz(wire.Cycle()), c.CpuHz);
  for (const std::string& line : target.Refusals()) *refusals += line + "\n";
  return right;
}

class SckLimit : public testing::TestWithParam<ClockCase> {};

TEST_P(SckLimit, TheFastestClockWithinTheRuleReadsRightAndTheNextFasterReadsWrong) {
  const ClockCase& c = GetParam();
  std::string refusals;
  EXPECT_TRUE(ReadsRight(c, c.FastestRight, &refusals)) << refusals;
  EXPECT_EQ(refusals, "");
  refusals.clear();
  EXPECT_FALSE(ReadsRight(c, c.TooFast, &refusals));
  // The lost phases are logged, once for the whole too-fast session.
  EXPECT_EQ(refusals.rfind("cycle ", 0), 0u) << refusals;
  EXPECT_EQ(refusals.find('\n'), refusals.size() - 1) << refusals;
  EXPECT_NE(refusals.find("SCK high phase of " + std::to_string(c.TooFast) + " cycles"),
            std::string::npos)
      << refusals;
}

INSTANTIATE_TEST_SUITE_P(
    Fuses, SckLimit,
    testing::Values(
        // Factory-fresh: 8 MHz RC with CKDIV8 = 1 MHz, phases over 2 us.
        ClockCase{"m328p_62_1MHz", "m328p", 0x62, 16e6, 0, 1e6, 33, 32},
        ClockCase{"m328p_E2_8MHz", "m328p", 0xE2, 16e6, 0, 8e6, 5, 4},
        ClockCase{"m328p_FF_crystal16MHz", "m328p", 0xFF, 16e6, 0, 16e6, 4, 3},
        ClockCase{"m328p_7F_crystal16MHzDiv8", "m328p", 0x7F, 16e6, 0, 2e6, 17, 16},
        ClockCase{"m328p_F7_fullSwing12MHz", "m328p", 0xF7, 12e6, 0, 12e6, 5, 4},
        ClockCase{"m328p_E3_128kHz", "m328p", 0xE3, 16e6, 0, 128e3, 251, 250},
        ClockCase{"m328p_63_16kHz", "m328p", 0x63, 16e6, 0, 16e3, 2001, 2000},
        ClockCase{"m328p_E0_external8MHz", "m328p", 0xE0, 16e6, 2, 8e6, 5, 4},
        ClockCase{"m328p_60_external8MHzDiv8", "m328p", 0x60, 16e6, 2, 1e6, 33, 32},
        // A clock into XTAL1 also runs a chip set for a crystal, with no crystal fitted.
        ClockCase{"m328p_FF_noCrystalXtal1At4MHz", "m328p", 0xFF, 0, 4, 4e6, 9, 8},
        ClockCase{"t85_62_1MHz", "t85", 0x62, 16e6, 0, 1e6, 33, 32},
        ClockCase{"t85_E1_pll16MHz", "t85", 0xE1, 16e6, 0, 16e6, 4, 3},
        ClockCase{"t85_E4_128kHz", "t85", 0xE4, 16e6, 0, 128e3, 251, 250},
        ClockCase{"m2560_62_1MHz", "m2560", 0x62, 16e6, 0, 1e6, 33, 32},
        ClockCase{"m2560_FF_crystal16MHz", "m2560", 0xFF, 16e6, 0, 16e6, 4, 3}),
    [](const testing::TestParamInfo<ClockCase>& info) { return std::string(info.param.Name); });

// Without a clock the chip stands still: it never answers, whatever the SCK.
struct NoClockCase {
  const char* Name;
  std::uint8_t LowFuse;
  double CrystalHz;
};

void PrintTo(const NoClockCase& c, std::ostream* os) { *os << c.Name; }

class NoClock : public testing::TestWithParam<NoClockCase> {};

TEST_P(NoClock, TheChipDoesNotAnswer) {
  const NoClockCase& c = GetParam();
  simuno::AvrBoard board;
  board.LowFuse = c.LowFuse;
  board.CrystalHz = c.CrystalHz;
  simuno::AvrTarget target(*simuno::FindAvrPart("m328p"), board);
  AvrWire wire(target);
  EXPECT_FALSE(wire.Enter());
  EXPECT_FALSE(target.DrivesMiso());
  EXPECT_EQ(wire.Read(0x30, 0x00, 0x00), 0xFF);
  EXPECT_FALSE(target.ProgrammingEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Fuses, NoClock,
    testing::Values(NoClockCase{"ExternalClockWithoutXtal1", 0xE0, 16e6},
                    NoClockCase{"CrystalSettingWithoutCrystal", 0xFF, 0},
                    NoClockCase{"WatchCrystalSettingWith16MHzCrystal", 0xE4, 16e6},
                    NoClockCase{"ReservedSetting", 0xE1, 16e6}),
    [](const testing::TestParamInfo<NoClockCase>& info) { return std::string(info.param.Name); });

TEST(AvrClock, AnExternalClockThatStopsTakesTheChipsAnswerWithIt) {
  simuno::AvrBoard board;
  board.LowFuse = 0xE0;
  simuno::AvrTarget target(*simuno::FindAvrPart("m328p"), board);
  AvrWire wire(target);
  wire.SetXtal1Period(16);  // 1 MHz
  ASSERT_TRUE(wire.Enter());
  EXPECT_EQ(wire.Read(0x30, 0x00, 0x01), 0x95);
  wire.SetXtal1Period(0);
  wire.WaitMs(10);
  EXPECT_EQ(wire.Read(0x30, 0x00, 0x01), 0xFF);
  EXPECT_FALSE(target.DrivesMiso());
  EXPECT_DOUBLE_EQ(target.ClockHz(wire.Cycle()), 0);
}

// The clock is read from the fuses when the chip leaves reset, not when they are written.
TEST(AvrClock, ANewClockFuseTakesEffectAtTheNextStart) {
  simuno::AvrTarget target(*simuno::FindAvrPart("m328p"));
  AvrWire wire(target);
  ASSERT_TRUE(wire.Enter());
  wire.Send(0xAC, 0xA0, 0x00, 0x63);  // 128 kHz / 8
  wire.WaitMs(5);
  EXPECT_DOUBLE_EQ(target.ClockHz(wire.Cycle()), 1e6);
  EXPECT_EQ(wire.Read(0x50, 0x00, 0x00), 0x63);
  wire.Leave();
  EXPECT_DOUBLE_EQ(target.ClockHz(wire.Cycle()), 16e3);
  EXPECT_FALSE(wire.Enter());  // -B 20 is far too fast now
  wire.Leave();
  wire.SetHalfPeriod(6637);  // -B 1000
  EXPECT_TRUE(wire.Enter());
}

// One high phase the chip cannot see: that bit is lost, every later bit slips by one, and
// the answers come out shifted until a reset brings the chip back in step.
TEST(AvrClock, AShortPhaseLosesItsBitAndShiftsWhatFollows) {
  simuno::AvrTarget target(*simuno::FindAvrPart("m328p"));
  AvrWire wire(target);
  wire.SetHalfPeriod(64);
  ASSERT_TRUE(wire.Enter());
  std::array<std::uint64_t, 8> high;
  high.fill(64);
  const std::array<std::uint8_t, 4> readSignature{0x30, 0x00, 0x01, 0x00};
  std::array<std::uint8_t, 4> clean{};
  for (int i = 0; i < 4; ++i) clean[i] = wire.ClockByte(readSignature[i], high, 64);
  EXPECT_EQ(clean[3], 0x95);

  high[7] = 20;  // the last bit of the first byte goes unseen
  wire.ClockByte(0x30, high, 64);
  high.fill(64);
  std::array<std::uint8_t, 4> slipped{};
  for (int i = 0; i < 4; ++i) slipped[i] = wire.ClockByte(readSignature[i], high, 64);
  // With the lost bit the chip took 30 00 01 00 as 30 60 00 02 (signature byte 0, not 1),
  // and every answer reaches the Uno one bit late: 30, 60 and 1E shifted right.
  EXPECT_EQ(slipped, (std::array<std::uint8_t, 4>{0x18, 0x30, 0x0F, 0x01}));
  ASSERT_FALSE(target.Refusals().empty());
  EXPECT_NE(target.Refusals()[0].find("SCK high phase of 20 cycles"), std::string::npos)
      << target.Refusals()[0];

  wire.Leave();
  ASSERT_TRUE(wire.Enter());
  EXPECT_EQ(wire.Read(0x30, 0x00, 0x01), 0x95);
}

}  // namespace
