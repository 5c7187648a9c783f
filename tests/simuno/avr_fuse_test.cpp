// What the AVR model's fuses and resets do as on the chip: the page buffers do not outlive a
// reset, SPIEN cannot be changed over ISP, and RSTDISBL or DWEN take the reset pin away.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "simuno/avr_target.h"
#include "tests/simuno/avr_wire.h"

namespace {

using qf::test::AvrWire;

class PageBuffer : public testing::TestWithParam<const char*> {};

// Bytes loaded before a reset are gone after it: a page write then programs nothing, and an
// EEPROM page write touches no byte.
TEST_P(PageBuffer, IsClearedByAReset) {
  simuno::AvrTarget target(*simuno::FindAvrPart(GetParam()));
  AvrWire wire(target);
  ASSERT_TRUE(wire.Enter());
  for (std::uint8_t word = 0; word < 8; ++word) {
    wire.Send(0x40, 0x00, word, 0x00);
    wire.Send(0x48, 0x00, word, 0x00);
  }
  wire.Send(0xC1, 0x00, 0x01, 0x00);
  wire.Leave();
  ASSERT_TRUE(wire.Enter());
  if (target.Part().FlashBytes > 0x20000) wire.Send(0x4D, 0x00, 0x00, 0x00);
  wire.Send(0x4C, 0x00, 0x00, 0x00);
  wire.WaitMs(4.5);
  wire.Send(0xC2, 0x00, 0x00, 0x00);
  wire.WaitMs(3.6);
  for (std::uint32_t i = 0; i < 16; ++i) EXPECT_EQ(target.Flash()[i], 0xFF) << i;
  EXPECT_EQ(target.Eeprom()[1], 0xFF);
  EXPECT_TRUE(target.Refusals().empty());
}

INSTANTIATE_TEST_SUITE_P(Parts, PageBuffer, testing::Values("m328p", "t85", "m2560"));

struct HighFuseCase {
  const char* Name;
  const char* Part;
  std::optional<std::uint8_t> PowerUp;  // the high fuse the chip starts with; nullopt: factory
  std::uint8_t Written;                 // what is written over ISP
  std::uint8_t ReadBack;                // what it reads back in the same session
  bool AnswersAfterReset;
};

void PrintTo(const HighFuseCase& c, std::ostream* os) { *os << c.Name; }

class HighFuse : public testing::TestWithParam<HighFuseCase> {};

TEST_P(HighFuse, KeepsSpienAndGivesUpTheResetPinAsTheChipDoes) {
  const HighFuseCase& c = GetParam();
  simuno::AvrBoard board;
  board.HighFuse = c.PowerUp;
  simuno::AvrTarget target(*simuno::FindAvrPart(c.Part), board);
  AvrWire wire(target);
  if (c.PowerUp && (*c.PowerUp & target.Part().DwenMask) == 0) {
    // debugWIRE from power-up: the reset pin is the debug line, ISP never starts.
    EXPECT_FALSE(wire.Enter());
    EXPECT_FALSE(target.DrivesMiso());
    return;
  }
  ASSERT_TRUE(wire.Enter());
  wire.Send(0xAC, 0xA8, 0x00, c.Written);
  wire.WaitMs(4.5);
  EXPECT_EQ(wire.Read(0x58, 0x08, 0x00), c.ReadBack);
  const bool spienAsked = ((c.Written ^ c.ReadBack) & target.Part().SpienMask) != 0;
  if (spienAsked) {
    ASSERT_EQ(target.Refusals().size(), 1u);
    EXPECT_NE(target.Refusals()[0].find("SPIEN"), std::string::npos) << target.Refusals()[0];
  } else {
    EXPECT_TRUE(target.Refusals().empty());
  }
  wire.Leave();
  EXPECT_EQ(wire.Enter(), c.AnswersAfterReset);
  EXPECT_EQ(target.DrivesMiso(), c.AnswersAfterReset);
  if (c.AnswersAfterReset) {
    EXPECT_EQ(wire.Read(0x58, 0x08, 0x00), c.ReadBack);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Parts, HighFuse,
    testing::Values(
        // SPIEN (bit 5) stays programmed; the other bits are written.
        HighFuseCase{"m328p_SpienKept", "m328p", std::nullopt, 0xFB, 0xDB, true},
        HighFuseCase{"t85_SpienKept", "t85", std::nullopt, 0xFE, 0xDE, true},
        HighFuseCase{"m2560_SpienKept", "m2560", std::nullopt, 0xB8, 0x98, true},
        // RSTDISBL (bit 7): the chip reads it when it leaves reset, and the pin is an I/O pin.
        HighFuseCase{"m328p_Rstdisbl", "m328p", std::nullopt, 0x59, 0x59, false},
        HighFuseCase{"t85_Rstdisbl", "t85", std::nullopt, 0x5F, 0x5F, false},
        // The m2560 has no RSTDISBL: bit 7 is OCDEN there.
        HighFuseCase{"m2560_Ocden", "m2560", std::nullopt, 0x19, 0x19, true},
        // DWEN (bit 6) takes effect at the next power-up, not at a reset.
        HighFuseCase{"m328p_DwenWritten", "m328p", std::nullopt, 0x99, 0x99, true},
        HighFuseCase{"m328p_DwenAtPowerUp", "m328p", 0x99, 0x99, 0x99, false},
        HighFuseCase{"t85_DwenAtPowerUp", "t85", 0x9F, 0x9F, 0x9F, false}),
    [](const testing::TestParamInfo<HighFuseCase>& info) { return std::string(info.param.Name); });

// A chip that comes with fuses of its own reads them back; bits that do not exist read 1.
TEST(AvrFuses, TheBoardsFusesAreWhatTheChipReads) {
  simuno::AvrBoard board;
  board.LowFuse = 0xFF;
  board.HighFuse = 0xDE;
  board.ExtendedFuse = 0x05;
  board.Lock = 0x3C;
  simuno::AvrTarget target(*simuno::FindAvrPart("m328p"), board);
  AvrWire wire(target);
  wire.SetHalfPeriod(8);  // 16 MHz crystal: 1 MHz SCK is fine
  ASSERT_TRUE(wire.Enter());
  EXPECT_EQ(wire.Read(0x50, 0x00, 0x00), 0xFF);
  EXPECT_EQ(wire.Read(0x58, 0x08, 0x00), 0xDE);
  EXPECT_EQ(wire.Read(0x50, 0x08, 0x00), 0xFD);
  EXPECT_EQ(wire.Read(0x58, 0x00, 0x00), 0xFC);
}

}  // namespace
