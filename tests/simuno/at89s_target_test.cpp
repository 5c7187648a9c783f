// The AT89S model's instruction decoding and timing rules, driven byte by byte as the bench
// would drive it.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "simuno/at89s_chip.h"
#include "simuno/at89s_target.h"
#include "simuno/isp_opcodes.h"
#include "tests/support/spi_wire.h"

namespace {

using simuno::At89sTarget;

using namespace simuno::at89s_isp;

// The AT89S instructions the tests need, on the shared wire: 125 kHz (64-cycle SCK phases)
// in the chip's own SPI mode.
class At89sWire : public qf::test::SpiWire {
 public:
  // Keeps a reference to the target, so the target must outlive the wire. Mode and phase length
  // are only starting values: the garbled-clock tests override both before they enter programming.
  // At 64 cycles a phase, one bit takes 8 us and a four-byte instruction 256 us, which matters
  // where a test reads while the chip is busy.
  explicit At89sWire(At89sTarget& target) : SpiWire(target), target_(target) {
    SetHalfPeriod(64);
    SetSpiMode(target.Chip().SpiMode);
  }

  // A four-byte instruction; the fourth byte's answer.
  std::uint8_t Instruction(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d = 0) {
    return Send(a, b, c, d)[3];
  }

  // Raises reset, which is active high on these chips, and gives the chip 10 ms before the first
  // SCK edge. Without that wait the enable instruction is lost, as SckTooSoonAfterResetIsGarbled
  // shows. Nothing is checked here, so tests that expect failure can use it too.
  void EnterProgramming() {
    SetReset(true);
    WaitUs(10000);
    Instruction(kWriteGroup, kProgrammingEnable, 0x00);
  }

  // Page write or read header for address, as the chip expects it.
  void PageHeader(std::uint8_t opcode, std::uint16_t address) {
    Transfer(opcode);
    Transfer(static_cast<std::uint8_t>(address >> 8));
    // Chips with a two-byte header get just the high address byte. If a low byte were sent to
    // them, it would be taken as the first data byte and shift the whole page.
    if (target_.Chip().PageHeaderBytes == 3) {
      Transfer(static_cast<std::uint8_t>(address));
    }
  }

  // Streams one full page of rising values, fill, fill + 1 and so on, wrapping past FF to 00. It
  // returns without waiting for the write to finish, so the caller must wait before the next
  // change.
  void WritePage(std::uint16_t address, std::uint8_t fill) {
    PageHeader(kWritePage, address);
    for (unsigned i = 0; i < target_.Chip().PageSize; ++i) {
      Transfer(static_cast<std::uint8_t>(fill + i));
    }
  }

 private:
  At89sTarget& target_;
};

// The name must be one that FindAt89sChip knows, because the result is dereferenced without a
// check.
At89sTarget MakeTarget(const char* chip) { return At89sTarget(*simuno::FindAt89sChip(chip)); }

// ---- Instruction decoding: the fourth byte's answer after programming is enabled.
struct AnswerCase {
  const char* Chip;
  std::array<std::uint8_t, 3> Instruction;
  std::uint8_t Expected;
};

class Answers : public testing::TestWithParam<AnswerCase> {};

TEST_P(Answers, FourthByteCarriesTheAnswer) {
  const AnswerCase& c = GetParam();
  At89sTarget target = MakeTarget(c.Chip);
  // Plants a marker for the byte-read cases; the modulo keeps the index inside the flash array.
  // The other cases ignore it.
  target.Flash()[0x0123 % target.Flash().size()] = 0x5A;
  At89sWire wire(target);
  wire.EnterProgramming();
  EXPECT_EQ(wire.Instruction(c.Instruction[0], c.Instruction[1], c.Instruction[2]), c.Expected);
  EXPECT_TRUE(target.Refusals().empty());
}

// The address cases work because the marker sits at 0123. On the S51, F123 loses its top four bits
// and lands there; on the S2051, 0923 does the same after masking to 2 KiB. On the S8253, 3123 is
// 12579, past the 12288 bytes that exist, so the answer is FF.
INSTANTIATE_TEST_SUITE_P(At89s, Answers,
                         testing::Values(
                             // Programming enable: only the S51/S52 echo 69 hex.
                             AnswerCase{"at89s51", {0xAC, 0x53, 0x00}, 0x69},
                             AnswerCase{"at89s52", {0xAC, 0x53, 0x00}, 0x69},
                             AnswerCase{"at89s8253", {0xAC, 0x53, 0x00}, 0x00},
                             AnswerCase{"at89s2051", {0xAC, 0x53, 0x00}, 0x00},
                             // Signatures, each chip with its own addressing.
                             AnswerCase{"at89s51", {0x28, 0x00, 0x00}, 0x1E},
                             AnswerCase{"at89s51", {0x28, 0x01, 0x00}, 0x51},
                             AnswerCase{"at89s52", {0x28, 0x01, 0x00}, 0x52},
                             AnswerCase{"at89s52", {0x28, 0x02, 0x00}, 0x06},
                             AnswerCase{"at89s8253", {0x28, 0x00, 0x30}, 0x1E},
                             AnswerCase{"at89s8253", {0x28, 0x00, 0x31}, 0x73},
                             AnswerCase{"at89s8253", {0x28, 0x01, 0x00}, 0xFF},
                             AnswerCase{"at89s2051", {0x28, 0x00, 0x01}, 0x23},
                             AnswerCase{"at89s4051", {0x28, 0x00, 0x01}, 0x43},
                             AnswerCase{"at89s4051", {0x28, 0x00, 0x02}, 0xFF},
                             // Byte reads mask the address to the chip's address bits.
                             AnswerCase{"at89s52", {0x20, 0x01, 0x23}, 0x5A},
                             AnswerCase{"at89s51", {0x20, 0xF1, 0x23}, 0x5A},
                             AnswerCase{"at89s2051", {0x20, 0x01, 0x23}, 0x5A},
                             AnswerCase{"at89s2051", {0x20, 0x09, 0x23}, 0x5A},
                             AnswerCase{"at89s8253", {0x20, 0x31, 0x23}, 0xFF},  // beyond 12 KiB
                             // Lock bits as read back from a fresh chip: nothing programmed.
                             AnswerCase{"at89s52", {0x24, 0x00, 0x00}, 0x00},
                             AnswerCase{"at89s8253", {0x24, 0x00, 0x00}, 0x07},
                             AnswerCase{"at89s2051", {0x24, 0x00, 0x00}, 0x03}));

// ---- Timing: a second instruction sent a given time after the first one ended.
enum class Op { Erase, ByteWrite, PageWrite };

// GapUs runs from the end of the first operation to the start of the second, in microseconds.
// SecondAccepted decides both the expected refusal log and the expected content of address 0.
struct TimingCase {
  const char* Name;
  const char* Chip;
  Op First;
  double GapUs;
  Op Second;
  bool SecondAccepted;
};

// Both writes start at address 0, so a second operation hits the byte the first one left. An erase
// ignores value.
void RunOp(At89sWire& wire, Op op, std::uint8_t value) {
  switch (op) {
    case Op::Erase:
      wire.Instruction(kWriteGroup, kChipErase, 0x00);
      break;
    case Op::ByteWrite:
      wire.Instruction(kWriteByte, 0x00, 0x00, value);
      break;
    case Op::PageWrite:
      wire.WritePage(0x0000, value);
      break;
  }
}

class Timing : public testing::TestWithParam<TimingCase> {};

TEST_P(Timing, BusyChipRefusesChanges) {
  const TimingCase& c = GetParam();
  At89sTarget target = MakeTarget(c.Chip);
  At89sWire wire(target);
  wire.EnterProgramming();
  RunOp(wire, c.First, 0x7F);
  wire.WaitUs(c.GapUs);
  RunOp(wire, c.Second, 0x3C);
  // The log must be empty exactly when the second operation was accepted, which also proves that
  // the first one was never refused. The message indexes the log only when it has an entry.
  EXPECT_EQ(target.Refusals().empty(), c.SecondAccepted)
      << (target.Refusals().empty() ? "" : target.Refusals()[0]);
  // Both operations write address 0: the first 7F (an erase leaves FF), the second 3C.
  const std::uint8_t expected = c.SecondAccepted ? 0x3C : (c.First == Op::Erase ? 0xFF : 0x7F);
  // No erase lies between two writes, and programming can only clear bits. The check still works
  // because every bit set in 3C is also set in 7F: 7F AND 3C gives 3C.
  EXPECT_EQ(target.Flash()[0], expected);
}

// Most cases come in pairs that bracket a busy time: an S52 byte write still blocks after 400 us
// and no longer after 410, its erase after 499 ms and no longer after 500.1 ms. Changing a
// duration in the model means moving both sides of its pair.
INSTANTIATE_TEST_SUITE_P(
    At89s, Timing,
    testing::Values(
        TimingCase{"S52EraseTooEarly", "at89s52", Op::Erase, 499000, Op::ByteWrite, false},
        TimingCase{"S52EraseDone", "at89s52", Op::Erase, 500100, Op::ByteWrite, true},
        TimingCase{"S52ByteWriteTooEarly", "at89s52", Op::ByteWrite, 400, Op::ByteWrite, false},
        TimingCase{"S52ByteWriteDone", "at89s52", Op::ByteWrite, 410, Op::ByteWrite, true},
        TimingCase{"S51ByteWriteDone", "at89s51", Op::ByteWrite, 410, Op::ByteWrite, true},
        TimingCase{"S8253EraseTooEarly", "at89s8253", Op::Erase, 8900, Op::PageWrite, false},
        TimingCase{"S8253EraseDone", "at89s8253", Op::Erase, 9100, Op::PageWrite, true},
        TimingCase{"S8253PageTooEarly", "at89s8253", Op::PageWrite, 4400, Op::PageWrite, false},
        TimingCase{"S8253PageDone", "at89s8253", Op::PageWrite, 4600, Op::PageWrite, true},
        TimingCase{"S2051PageTooEarly", "at89s2051", Op::PageWrite, 4400, Op::PageWrite, false},
        TimingCase{"S2051PageDone", "at89s2051", Op::PageWrite, 4600, Op::PageWrite, true},
        TimingCase{"S4051EraseTooEarly", "at89s4051", Op::Erase, 400000, Op::PageWrite, false}),
    [](const testing::TestParamInfo<TimingCase>& info) { return std::string(info.param.Name); });

// ---- Behaviour around the rules.

TEST(At89sTarget, ReadsDuringBusyGiveDataPollingAndEraseZeros) {
  At89sTarget target = MakeTarget("at89s52");
  At89sWire wire(target);
  wire.EnterProgramming();
  wire.Instruction(0x40, 0x00, 0x10, 0xA5);
  // The read takes 256 us, so it ends before the write does. A5 is 1010 0101; with the top bit
  // inverted it reads 0010 0101, or 25.
  EXPECT_EQ(wire.Instruction(0x20, 0x00, 0x10), 0x25);  // top bit inverted while busy
  wire.WaitUs(500);
  EXPECT_EQ(wire.Instruction(0x20, 0x00, 0x10), 0xA5);
  wire.Instruction(0xAC, 0x80, 0x00);
  // During an erase the chip answers 00, not the old A5 or its inverted form. The empty log at the
  // end shows that reads while busy are not counted as refusals.
  EXPECT_EQ(wire.Instruction(0x20, 0x00, 0x10), 0x00);
  wire.WaitUs(501000);
  EXPECT_EQ(wire.Instruction(0x20, 0x00, 0x10), 0xFF);
  EXPECT_TRUE(target.Refusals().empty());
}

TEST(At89sTarget, ProgrammingClearsBitsOnlyUntilErased) {
  At89sTarget target = MakeTarget("at89s51");
  At89sWire wire(target);
  wire.EnterProgramming();
  wire.Instruction(0x40, 0x00, 0x00, 0xF0);
  // Outlasts the byte write. Without it the second write would be refused as too early and F0
  // would remain, instead of F0 AND 0F = 00.
  wire.WaitUs(500);
  wire.Instruction(0x40, 0x00, 0x00, 0x0F);
  wire.WaitUs(500);
  EXPECT_EQ(target.Flash()[0], 0x00);
}

TEST(At89sTarget, ResetLowStopsProgrammingAndReleasesMiso) {
  At89sTarget target = MakeTarget("at89s52");
  At89sWire wire(target);
  wire.EnterProgramming();
  target.ResetLine(false, wire.Cycle());
  // An enabled S52 would answer 52 here. FF is what the wire reads when nobody drives MISO.
  EXPECT_EQ(wire.Instruction(0x28, 0x01, 0x00), 0xFF);
  target.ResetLine(true, wire.Cycle());
  wire.WaitUs(10);
  // Without a new programming enable the chip ignores instructions.
  wire.Instruction(0x40, 0x00, 0x00, 0x00);
  EXPECT_FALSE(target.ProgrammingEnabled());
  EXPECT_EQ(target.Flash()[0], 0xFF);
  // Exactly one entry: the write after reset rose again is logged, the read sent while reset was
  // low is not.
  ASSERT_EQ(target.Refusals().size(), 1u);
  EXPECT_NE(target.Refusals()[0].find("not enabled"), std::string::npos);
}

struct GarbleCase {
  const char* Name;
  const char* Chip;
  int Mode;
  std::uint64_t Phase;
};

class Garbled : public testing::TestWithParam<GarbleCase> {};

TEST_P(Garbled, WrongClockingLosesTheInstruction) {
  const GarbleCase& c = GetParam();
  At89sTarget target = MakeTarget(c.Chip);
  At89sWire wire(target);
  // Must come before EnterProgramming, since it replaces the mode the wire took from the chip.
  // Each case has one thing wrong, either the mode or the phase length.
  wire.SetSpiMode(c.Mode);
  wire.SetHalfPeriod(c.Phase);
  wire.EnterProgramming();
  EXPECT_FALSE(target.ProgrammingEnabled());
  // at() throws on an empty log, so a missing refusal fails the test instead of reading past the
  // end.
  EXPECT_NE(target.Refusals().at(0).find("garbled"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(At89s, Garbled,
                         testing::Values(GarbleCase{"S8253InMode0", "at89s8253", 0, 64},
                                         GarbleCase{"S52InMode1", "at89s52", 1, 64},
                                         GarbleCase{"SckPhaseBelow8Tclcl", "at89s52", 0, 8}),
                         [](const testing::TestParamInfo<GarbleCase>& info) {
                           return std::string(info.param.Name);
                         });

TEST(At89sTarget, SckTooSoonAfterResetIsGarbled) {
  At89sTarget target = MakeTarget("at89s52");
  At89sWire wire(target);
  // Raises reset directly on the target, skipping the 10 ms wait of EnterProgramming; the enable
  // instruction itself is correct.
  target.ResetLine(true, wire.Cycle());
  wire.Instruction(0xAC, 0x53, 0x00);
  EXPECT_FALSE(target.ProgrammingEnabled());
}

TEST(At89sTarget, PageWriteAndReadUseTheChipsHeader) {
  for (const char* chip : {"at89s52", "at89s8253", "at89s2051"}) {
    SCOPED_TRACE(chip);
    At89sTarget target = MakeTarget(chip);
    At89sWire wire(target);
    wire.EnterProgramming();
    const std::uint16_t page = target.Chip().PageSize;
    // Uses the second page so that both neighbours can be checked. With 64-byte pages the data
    // fills bytes 64 to 127, and 63 and 128 must stay FF. If the low address bits counted, the
    // data would start three bytes late.
    wire.WritePage(static_cast<std::uint16_t>(page + 3),
                   0x10);  // low bits of the address are ignored
    wire.WaitUs(4600);
    wire.PageHeader(0x30, page);
    for (unsigned i = 0; i < page; ++i) {
      // Each dummy byte clocks out one data byte, beginning right after the header.
      ASSERT_EQ(wire.Transfer(0x00), static_cast<std::uint8_t>(0x10 + i)) << i;
    }
    EXPECT_EQ(target.Flash()[page - 1], 0xFF);
    EXPECT_EQ(target.Flash()[2u * page], 0xFF);
    // After the stream the chip takes four-byte instructions again.
    EXPECT_EQ(wire.Instruction(0x20, static_cast<std::uint8_t>(page >> 8),
                               static_cast<std::uint8_t>(page)),
              0x10);
    EXPECT_TRUE(target.Refusals().empty());
  }
}

// ReadBack depends on the chip's polarity: on the S52 a programmed lock sets a bit, so three in
// order give 1C (bits 2 to 4), while on the S8253 and S2051 it clears one, so 07 becomes 06.
struct LockCase {
  const char* Name;
  const char* Chip;
  std::vector<std::uint8_t> LockWrites;  // second bytes of AC xx instructions
  std::uint8_t ReadBack;
  bool WritesRefused;
};

class Locks : public testing::TestWithParam<LockCase> {};

TEST_P(Locks, LockBitsReadBackAndProtect) {
  const LockCase& c = GetParam();
  At89sTarget target = MakeTarget(c.Chip);
  At89sWire wire(target);
  wire.EnterProgramming();
  for (std::uint8_t operand : c.LockWrites) {
    wire.Instruction(0xAC, operand, 0x00);
    // Lets each lock write finish, so the next one is not refused for coming too early.
    wire.WaitUs(5000);
  }
  EXPECT_EQ(wire.Instruction(0x24, 0x00, 0x00), c.ReadBack);
  // Counts from here, so entries left by the lock writes themselves do not affect the result.
  const std::size_t before = target.Refusals().size();
  wire.Instruction(0x40, 0x00, 0x00, 0x00);
  wire.WaitUs(5000);
  EXPECT_EQ(target.Refusals().size() > before, c.WritesRefused);
  // Erase clears the lock bits.
  wire.Instruction(0xAC, 0x80, 0x00);
  wire.WaitUs(501000);
  // Compares with a fresh chip of the same type, because the unlocked value differs: 00 on the
  // S52, 07 on the S8253, 03 on the S2051.
  EXPECT_EQ(target.LockReadBack(), MakeTarget(c.Chip).LockReadBack());
}

INSTANTIATE_TEST_SUITE_P(
    At89s, Locks,
    testing::Values(LockCase{"S52Mode1", "at89s52", {0xE0}, 0x00, false},
                    LockCase{"S52Mode2", "at89s52", {0xE1}, 0x04, true},
                    LockCase{"S52Mode4", "at89s52", {0xE1, 0xE2, 0xE3}, 0x1C, true},
                    LockCase{"S52OutOfSequence", "at89s52", {0xE2}, 0x00, false},
                    LockCase{"S8253Lb1", "at89s8253", {0xE6}, 0x06, true},
                    LockCase{"S2051Both", "at89s2051", {0xE0}, 0x00, true}),
    [](const testing::TestParamInfo<LockCase>& info) { return std::string(info.param.Name); });

}  // namespace
