// The AVR target model driven directly, byte by byte, as the bench would drive it.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "simuno/avr_target.h"
#include "simuno/isp_opcodes.h"
#include "tests/simuno/avr_wire.h"

namespace {

using namespace simuno::avr_isp;

using qf::test::AvrWire;

// Every part of the table, for the tests that run on each.
std::vector<std::string_view> PartNames() {
  std::vector<std::string_view> names;
  for (const simuno::AvrPart& part : simuno::AvrParts()) names.push_back(part.Name);
  return names;
}

// The result becomes part of the test's name, where GoogleTest accepts only letters, digits and
// underscores; a part whose name held a dash would need translating here.
std::string PartName(const testing::TestParamInfo<std::string_view>& info) {
  return std::string(info.param);
}

class EveryPart : public testing::TestWithParam<std::string_view> {};

TEST_P(EveryPart, ReadsItsSignatureFactoryFusesLockAndCalibration) {
  simuno::AvrTarget target(*simuno::FindAvrPart(GetParam()));
  const simuno::AvrPart& part = target.Part();
  AvrWire wire(target);
  ASSERT_TRUE(wire.Enter());
  for (std::uint8_t i = 0; i < 3; ++i) EXPECT_EQ(wire.Read(0x30, 0x00, i), part.Signature[i]);
  EXPECT_EQ(wire.Read(0x50, 0x00, 0x00), part.LowFuse);
  EXPECT_EQ(wire.Read(0x58, 0x08, 0x00), part.HighFuse);
  // Extended fuse bits outside the mask read as one. With a mask of 07 and a fuse of 05 this would
  // be 05 | F8 = FD; the & 0xFF trims the int that ~ yields back to a byte.
  EXPECT_EQ(wire.Read(0x50, 0x08, 0x00), part.ExtendedFuse | (~part.ExtendedFuseBits & 0xFF));
  EXPECT_EQ(wire.Read(0x58, 0x00, 0x00), 0xFF);
  EXPECT_EQ(wire.Read(0x38, 0x00, 0x00), part.Calibration);
}

INSTANTIATE_TEST_SUITE_P(Parts, EveryPart, testing::ValuesIn(PartNames()), PartName);

// The datasheet's figures for the parts, typed apart from the table so that a wrong row shows.
struct Identity {
  const char* Part;
  std::array<std::uint8_t, 3> Signature;
  std::uint8_t Lfuse, Hfuse, Efuse;
};

TEST(AvrPart, RowsHoldTheDatasheetSignatureAndFactoryFuses) {
  const Identity identities[] = {{"m328p", {0x1E, 0x95, 0x0F}, 0x62, 0xD9, 0xFF},
                                 {"t85", {0x1E, 0x93, 0x0B}, 0x62, 0xDF, 0xFF},
                                 {"m2560", {0x1E, 0x98, 0x01}, 0x62, 0x99, 0xFF}};
  for (const Identity& id : identities) {
    SCOPED_TRACE(id.Part);
    const simuno::AvrPart* part = simuno::FindAvrPart(id.Part);
    // A failed ASSERT leaves the whole test, so a missing part is never dereferenced, but the rows
    // after it go unchecked.
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->Signature, id.Signature);
    EXPECT_EQ(part->LowFuse, id.Lfuse);
    EXPECT_EQ(part->HighFuse, id.Hfuse);
    EXPECT_EQ(part->ExtendedFuse | (~part->ExtendedFuseBits & 0xFF), id.Efuse);
  }
}

TEST(AvrTarget, EachByteEchoesTheOneBefore) {
  simuno::AvrTarget target(*simuno::FindAvrPart("m328p"));
  AvrWire wire(target);
  ASSERT_TRUE(wire.Enter());
  // Each reply byte arrives while the byte of the same index goes out. So reply[1] repeats the
  // opcode, reply[2] the 00 after it, and reply[3] is the data: signature byte 1.
  const auto reply = wire.Send(0x30, 0x00, 0x01, 0x00);
  EXPECT_EQ(reply[1], 0x30);
  EXPECT_EQ(reply[2], 0x00);
  EXPECT_EQ(reply[3], 0x95);
}

// When Programming Enable is refused: the case, the SCK phase, the wait after reset.
struct EnableCase {
  const char* Name;
  std::uint8_t LowFuse;  // programmed before the reset that precedes the attempt
  // Length of one SCK phase in Uno cycles of 62.5 ns: 32 cycles are 2 us, a full SCK period of 4
  // us, or 250 kHz.
  std::uint64_t HalfPeriod;
  double MsAfterReset;
  int SpiMode;
  bool Accepted;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace;
// without it a failing case would be printed as raw bytes.
void PrintTo(const EnableCase& c, std::ostream* os) { *os << c.Name; }

class Enable : public testing::TestWithParam<EnableCase> {};

TEST_P(Enable, NeedsTwentyMillisecondsModeZeroAndAnSckWithinTheTargetClock) {
  const EnableCase& c = GetParam();
  simuno::AvrTarget target(*simuno::FindAvrPart("m328p"));
  AvrWire wire(target);
  // A case with another clock needs a session of its own first, at the wire's slow default speed.
  // The wait outlasts the fuse write, and leaving raises reset so that the attempt below starts
  // from a new falling edge.
  if (c.LowFuse != 0x62) {
    ASSERT_TRUE(wire.Enter());
    wire.Send(0xAC, 0xA0, 0x00, c.LowFuse);
    wire.WaitMs(5);
    wire.Leave();
  }
  // Enter() is not used here because it fixes the wait at 20 ms and sends Programming Enable
  // itself, while this test varies the wait, speed and mode before that instruction.
  target.ResetLine(false, wire.Cycle());
  wire.WaitMs(c.MsAfterReset);
  wire.SetHalfPeriod(c.HalfPeriod);
  wire.SetSpiMode(c.SpiMode);
  // Acceptance is judged in three ways that must agree: the echoed 53, the model's state, and a
  // refusal logged exactly when the attempt fails.
  EXPECT_EQ(wire.Send(0xAC, 0x53, 0x00, 0x00)[2] == 0x53, c.Accepted);
  EXPECT_EQ(target.ProgrammingEnabled(), c.Accepted);
  EXPECT_EQ(target.Refusals().empty(), c.Accepted);
}

// The limit is strict: at 1 MHz, two target clocks are 32 Uno cycles, so 32 is refused and 33
// accepted. The same 32 cycles pass at 8 MHz, where they span 16 target clocks.
INSTANTIATE_TEST_SUITE_P(
    Cases, Enable,
    testing::Values(
        // A factory-fresh chip runs at 1 MHz: SCK phases longer than 2 us (32 cycles).
        EnableCase{"B20_1MHz", 0x62, 178, 20, -1, true},
        EnableCase{"Hardware250kHz_1MHz", 0x62, 32, 20, 0, false},
        EnableCase{"JustOverTwoClocks_1MHz", 0x62, 33, 20, -1, true},
        EnableCase{"Hardware250kHz_8MHz", 0xE2, 32, 20, 0, true},
        EnableCase{"B05_hardware_1MHz", 0x62, 8, 20, 0, false},
        EnableCase{"SpiMode1", 0x62, 178, 20, 1, false},
        EnableCase{"TooSoonAfterReset", 0x62, 178, 19, -1, false},
        // Crystal without CKDIV8: 16 MHz needs phases longer than 3 clocks, 3 Uno cycles.
        EnableCase{"Crystal16MHz_1MHzSck", 0xFF, 8, 20, 0, true},
        EnableCase{"Crystal16MHz_8MHzSck", 0xFF, 1, 20, 0, false},
        // The 128 kHz oscillator divided by 8: 16 kHz, phases of 2000 cycles.
        EnableCase{"Slow16kHz_B20", 0x63, 178, 20, -1, false},
        EnableCase{"Slow16kHz_B1000", 0x63, 6637, 20, -1, true}),
    [](const testing::TestParamInfo<EnableCase>& info) { return std::string(info.param.Name); });

TEST(AvrTarget, InstructionsBeforeProgrammingEnableAndAfterResetAreIgnored) {
  simuno::AvrTarget target(*simuno::FindAvrPart("m328p"));
  AvrWire wire(target);
  target.ResetLine(false, wire.Cycle());
  wire.WaitMs(20);
  // A chip erase sent before Programming Enable has no effect but leaves one refusal, and the
  // enable that follows must still succeed in the same reset period.
  wire.Send(0xAC, 0x80, 0x00, 0x00);
  ASSERT_EQ(target.Refusals().size(), 1u);
  ASSERT_TRUE(wire.Send(0xAC, 0x53, 0x00, 0x00)[2] == 0x53);
  wire.Leave();
  EXPECT_FALSE(target.ProgrammingEnabled());
  EXPECT_EQ(wire.Send(0x30, 0x00, 0x00, 0x00)[3], 0xFF);  // reset high: the chip is not listening
}

// The page buffer, the write-page instruction and the busy time after it, on each part.
class PageWrite : public testing::TestWithParam<std::string_view> {};

TEST_P(PageWrite, WritesThePageBufferAndIsBusyForFourAndAHalfMilliseconds) {
  simuno::AvrTarget target(*simuno::FindAvrPart(GetParam()));
  AvrWire wire(target);
  wire.SetHalfPeriod(64);  // hardware SPI at 125 kHz, within the 1 MHz chip's limit
  ASSERT_TRUE(wire.Enter());
  const std::uint32_t page = target.Part().FlashPageBytes;
  // The last page but one, so that a neighbour exists on both sides for the checks at the end.
  // With 256 KiB and 256-byte pages this is word 1FF00, which needs an extended address of 1.
  const std::uint32_t at = target.Part().FlashBytes - 2 * page;  // above 128 KiB on the 2560
  // This returns without waiting for the write, so the instructions up to the 4.5 ms wait all fall
  // into the busy time.
  wire.WriteFlashPage(at, 0x10);
  EXPECT_EQ(wire.Send(0xF0, 0, 0, 0)[3] & 1, 1);
  const std::uint32_t word = at / 2;  // the extended address is still loaded
  // Read is used directly because ReadFlash would first send the extended address again on the
  // large part, in the middle of the busy time.
  EXPECT_EQ(wire.Read(0x20, static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)),
            0xFF);                    // busy
  wire.Send(0xAC, 0xA0, 0x00, 0x00);  // refused while busy
  // Exactly one entry: polling and reading while busy are not logged as refusals, only the fuse
  // write is. The low fuse is checked at the end to show that it did not change.
  ASSERT_EQ(target.Refusals().size(), 1u);
  EXPECT_NE(target.Refusals()[0].find("busy"), std::string::npos);
  wire.WaitMs(4.5);
  EXPECT_EQ(wire.Send(0xF0, 0, 0, 0)[3] & 1, 0);
  // The expected value wraps at a byte, as the fill did: in a 256-byte page, offset 240 holds 10 +
  // F0 = 00.
  for (std::uint32_t i = 0; i < page; ++i)
    ASSERT_EQ(wire.ReadFlash(at + i), static_cast<std::uint8_t>(0x10 + i)) << i;
  EXPECT_EQ(target.Flash()[at - 1], 0xFF);
  EXPECT_EQ(target.Flash()[at + page], 0xFF);
  EXPECT_EQ(target.LowFuse(), 0x62);
}

INSTANTIATE_TEST_SUITE_P(Parts, PageWrite, testing::ValuesIn(PartNames()), PartName);

TEST(AvrTarget, FlashWithoutEraseOnlyClearsBitsAndChipEraseRestoresIt) {
  simuno::AvrTarget target(*simuno::FindAvrPart("m328p"));
  AvrWire wire(target);
  ASSERT_TRUE(wire.Enter());
  // The memories are seeded directly, which takes no programming time and leaves no busy state
  // behind.
  target.Flash()[0] = 0x0F;
  target.Eeprom()[5] = 0x12;
  wire.Send(0xAC, 0xE0, 0x00, 0xFC);
  wire.WaitMs(4.5);
  wire.Send(0x40, 0x00, 0x00, 0xF1);
  wire.Send(0x4C, 0x00, 0x00, 0x00);
  wire.WaitMs(4.5);
  // A page write can only turn ones into zeros: 0F & F1 = 01. Getting ones back takes the chip
  // erase below.
  EXPECT_EQ(target.Flash()[0], 0x01);
  EXPECT_EQ(target.LockByte(), 0xFC);
  wire.Send(0xAC, 0x80, 0x00, 0x00);
  wire.WaitMs(8);
  // After 8 ms the erase must still be running; the extra millisecond completes it, which places
  // its end between 8 and 9 ms.
  EXPECT_EQ(wire.Send(0xF0, 0, 0, 0)[3] & 1, 1);
  wire.WaitMs(1);
  EXPECT_EQ(target.Flash()[0], 0xFF);
  EXPECT_EQ(target.Eeprom()[5], 0xFF);
  EXPECT_EQ(target.LockByte(), 0xFF);
}

TEST(AvrTarget, EesaveKeepsTheEepromOverAChipErase) {
  simuno::AvrTarget target(*simuno::FindAvrPart("m328p"));
  AvrWire wire(target);
  ASSERT_TRUE(wire.Enter());
  target.Eeprom()[5] = 0x12;
  // D1 is the factory high fuse D9 with bit 3 cleared; a fuse bit counts as programmed when it is
  // 0.
  wire.Send(0xAC, 0xA8, 0x00, 0xD1);  // EESAVE programmed
  wire.WaitMs(4.5);
  wire.Send(0xAC, 0x80, 0x00, 0x00);
  wire.WaitMs(9);
  EXPECT_EQ(target.Eeprom()[5], 0x12);
}

TEST(AvrTarget, EepromPageWritesOnlyTheLoadedBytesAndByteWritesStandAlone) {
  simuno::AvrTarget target(*simuno::FindAvrPart("m328p"));
  AvrWire wire(target);
  ASSERT_TRUE(wire.Enter());
  // Offset 0 of the page is never loaded, so this 00 must survive the page write; a model that
  // wrote or erased the whole page would change it.
  target.Eeprom()[0x3FC] = 0x00;
  // C1 takes only an offset within the four-byte page, and C2 supplies the page address: offsets 1
  // and 3 end up at 3FD and 3FF.
  wire.Send(0xC1, 0x00, 0x01, 0xA1);
  wire.Send(0xC1, 0x00, 0x03, 0xA3);
  wire.Send(0xC2, 0x03, 0xFC, 0x00);
  EXPECT_EQ(wire.Read(0xA0, 0x03, 0xFD), 0xFF);  // busy
  wire.WaitMs(3.6);
  EXPECT_EQ(wire.Read(0xA0, 0x03, 0xFC), 0x00);
  EXPECT_EQ(wire.Read(0xA0, 0x03, 0xFD), 0xA1);
  EXPECT_EQ(wire.Read(0xA0, 0x03, 0xFF), 0xA3);
  wire.Send(0xC0, 0x00, 0x07, 0x5A);
  wire.WaitMs(3.6);
  EXPECT_EQ(wire.Read(0xA0, 0x00, 0x07), 0x5A);
  EXPECT_TRUE(target.Refusals().empty());
}

TEST(AvrTarget, FuseWritesKeepUnusedExtendedBitsAtOne) {
  simuno::AvrTarget target(*simuno::FindAvrPart("m328p"));
  AvrWire wire(target);
  ASSERT_TRUE(wire.Enter());
  wire.Send(0xAC, 0xA0, 0x00, 0xFF);
  wire.WaitMs(4.5);
  wire.Send(0xAC, 0xA4, 0x00, 0x05);  // avrdude sends the unused bits as 0
  wire.WaitMs(4.5);
  EXPECT_EQ(wire.Read(0x50, 0x00, 0x00), 0xFF);
  // The written 05 comes back as 05 | F8 = FD: bit 1 stays programmed while the five unused upper
  // bits read as one.
  EXPECT_EQ(wire.Read(0x50, 0x08, 0x00), 0xFD);
}

TEST(AvrTarget, ExtendedAddressOnlyExistsOnTheBigPart) {
  simuno::AvrTarget small(*simuno::FindAvrPart("m328p"));
  AvrWire wire(small);
  ASSERT_TRUE(wire.Enter());
  // Sent by hand, because the wire's own flash helpers leave this instruction out for parts of up
  // to 128 KiB.
  wire.Send(0x4D, 0x00, 0x01, 0x00);
  EXPECT_EQ(small.Refusals().size(), 1u);
}

TEST(AvrTarget, DumpsMemoriesFusesAndTheShortestSckPhase) {
  simuno::AvrTarget target(*simuno::FindAvrPart("t85"));
  AvrWire wire(target);
  ASSERT_TRUE(wire.Enter());
  target.Eeprom()[1] = 0x42;
  const auto dir =
      std::filesystem::temp_directory_path() / ("avr_target_dump_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(target.DumpMemories(dir.string()));
  EXPECT_EQ(std::filesystem::file_size(dir / "flash.bin"), 8192u);
  EXPECT_EQ(std::filesystem::file_size(dir / "eeprom.bin"), 512u);
  std::ifstream fuses(dir / "fuses.txt");
  std::stringstream text;
  text << fuses.rdbuf();
  EXPECT_EQ(text.str(), "lfuse 62\nhfuse DF\nefuse FF\nlock FF\n");
  std::ifstream sck(dir / "sck.txt");
  std::uint64_t phase = 0;
  sck >> phase;
  // The phase is in Uno cycles and equals the wire's default half period, the only speed used in
  // this session.
  EXPECT_EQ(phase, 178u);
  std::filesystem::remove_all(dir);
}

}  // namespace
