// Debian's avrdude 7.1 against our firmware on the simulated Uno, with the AVR model on the
// shield; the model's dumped memories show what really reached the chip. Where the front end
// has a command of its own, the test runs the line its builders make.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "frontend/core/avrdude_commands.h"
#include "frontend/core/config_record.h"
#include "stk_bench.h"
#include "tests/support/child_process.h"
#include "tests/support/intel_hex.h"

namespace {

using namespace std::chrono_literals;
using qf::test::FromIntelHex;
using qf::test::RunCommandLine;
using qf::test::StkBench;
using qf::test::TempFile;
using qf::test::ToIntelHex;
using qf::test::ToolRun;

// A front-end command line's words, with the avrdude this build found (the front end finds
// it on PATH).
std::vector<std::string> ToolWords(const qf::CommandLine& command) {
  std::vector<std::string> words = command.Words();
  words.front() = AVRDUDE_PROGRAM;
  return words;
}

ToolRun RunFrontEnd(const qf::CommandLine& command, std::chrono::seconds limit) {
  return qf::test::RunCommand(ToolWords(command), limit);
}

// Lines the front end never runs: writes avrdude verifies (the front end always gives -V),
// and EEPROM.
std::string VerifyingHead(const std::string& part) {
  return std::string(AVRDUDE_PROGRAM) + " -c stk500v2 -b 115200 -p " + part;
}
std::string NoVerifyHead(const std::string& part) {
  return std::string(AVRDUDE_PROGRAM) + " -c stk500v2 -V -b 115200 -p " + part;
}

std::vector<std::uint8_t> RandomBytes(std::size_t count, unsigned seed) {
  std::mt19937 generator(seed);
  std::vector<std::uint8_t> bytes(count);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(generator());
  return bytes;
}

// Bytes of a HEX file avrdude wrote, over count addresses; missing ones read as FF (avrdude
// leaves out trailing FF).
std::vector<std::uint8_t> HexBytes(const std::string& text, std::uint32_t from, std::size_t count) {
  const auto bytes = FromIntelHex(text);
  std::vector<std::uint8_t> out(count, 0xFF);
  for (std::size_t i = 0; i < count; ++i) {
    const auto found = bytes.find(from + static_cast<std::uint32_t>(i));
    if (found != bytes.end()) out[i] = found->second;
  }
  return out;
}

std::vector<std::string> HexLines(const std::string& output) {
  std::vector<std::string> lines;
  std::istringstream text(output);
  for (std::string line; std::getline(text, line);)
    if (line.rfind("0x", 0) == 0) lines.push_back(line);
  return lines;
}

std::string Describe(const ToolRun& run) { return "avrdude said:\n" + run.Output; }

// After a clock test's write: the bench stopped, the image at its place in flash, every SCK
// phase within [shortest, longest] 16 MHz cycles, and nothing the chip refused.
void ExpectWrittenWithinPhases(StkBench& uno, std::size_t at,
                               const std::vector<std::uint8_t>& image, std::uint64_t shortest,
                               std::uint64_t longest) {
  ASSERT_TRUE(uno.Stop());
  const auto flash = uno.DumpedFile("flash.bin");
  ASSERT_EQ(flash.size(), 32768u);
  EXPECT_EQ(std::vector<std::uint8_t>(flash.begin() + at, flash.begin() + at + image.size()),
            image);
  std::uint64_t phase = 0;
  std::istringstream(uno.DumpedText("sck.txt")) >> phase;
  EXPECT_GE(phase, shortest);
  EXPECT_LE(phase, longest);
  EXPECT_EQ(uno.DumpedText("refusals.txt"), "");
  EXPECT_FALSE(uno.SawModeFault());
}

using qf::test::TargetLines;
const char* const kFloating = qf::test::kFloatingTargetLines;

// A whole memory of the m328p written with verification, then read back (flash as the front
// end reads it); the other memory must come out untouched.
struct MemoryCase {
  const char* Memory;  // avrdude's name, and the model's dump file name before ".bin"
  std::size_t Bytes;
  const char* OtherMemory;
  std::size_t OtherBytes;
};

void PrintTo(const MemoryCase& c, std::ostream* os) { *os << c.Memory; }

class WholeMemory : public testing::TestWithParam<MemoryCase> {};

TEST_P(WholeMemory, WritesVerifiesAndReadsBackEqual) {
  const MemoryCase& c = GetParam();
  StkBench uno("m328p", 200);
  ASSERT_FALSE(uno.Port().empty());
  const auto image = RandomBytes(c.Bytes, static_cast<unsigned>(c.Bytes));
  const std::string memory = c.Memory;
  TempFile hex("image.hex", ToIntelHex(0, image));
  const ToolRun write = RunCommandLine(VerifyingHead("m328p") + " -B 5 -P " + uno.Port() + " -U " +
                                           memory + ":w:" + hex.Path() + ":i",
                                       120s);
  ASSERT_EQ(write.ExitStatus, 0) << Describe(write);
  EXPECT_NE(write.Output.find(std::to_string(c.Bytes) + " bytes of " + memory + " verified"),
            std::string::npos)
      << Describe(write);

  TempFile back("back.hex");
  const ToolRun read =
      memory == "flash"
          ? RunFrontEnd(qf::AvrFlashReadCommand("m328p", uno.Port(), " -B 5", back.Path()), 60s)
          : RunCommandLine(NoVerifyHead("m328p") + " -B 5 -P " + uno.Port() +
                               " -U eeprom:r:" + back.Path() + ":i",
                           60s);
  ASSERT_EQ(read.ExitStatus, 0) << Describe(read);
  EXPECT_EQ(HexBytes(back.Read(), 0, image.size()), image);

  ASSERT_TRUE(uno.Stop());
  EXPECT_EQ(uno.DumpedFile(memory + ".bin"), image);
  EXPECT_EQ(uno.DumpedFile(std::string(c.OtherMemory) + ".bin"),
            std::vector<std::uint8_t>(c.OtherBytes, 0xFF));
  EXPECT_EQ(uno.DumpedText("refusals.txt"), "");
  EXPECT_FALSE(uno.SawModeFault());
}

INSTANTIATE_TEST_SUITE_P(M328p, WholeMemory,
                         testing::Values(MemoryCase{"flash", 32768, "eeprom", 1024},
                                         // No erase before an EEPROM write: flash stays as it was.
                                         MemoryCase{"eeprom", 1024, "flash", 32768}),
                         [](const testing::TestParamInfo<MemoryCase>& info) {
                           return std::string(info.param.Memory);
                         });

TEST(Fuses, FrontEndReadGivesFourHexLinesAndAWriteIsKept) {
  StkBench uno("m328p");
  ASSERT_FALSE(uno.Port().empty());
  const qf::CommandLine read = qf::FuseReadCommand("m328p", uno.Port());
  const ToolRun before = RunFrontEnd(read, 30s);
  EXPECT_EQ(HexLines(before.Output), (std::vector<std::string>{"0x62", "0xd9", "0xff", "0xff"}))
      << Describe(before);

  qf::FuseDialogData values;
  values.FuseMask = 15;
  values.LowFuse = "E2";
  values.HighFuse = "D1";
  values.ExtFuse = "FD";
  values.LockBits = "3C";
  const qf::FuseWritePlan plan = qf::PlanFuseWrite("m328p", uno.Port(), values);
  ASSERT_TRUE(plan.Command) << plan.InvalidValueLine;
  const ToolRun write = RunFrontEnd(*plan.Command, 30s);
  ASSERT_EQ(write.ExitStatus, 0) << Describe(write);

  const ToolRun after = RunFrontEnd(read, 30s);
  EXPECT_EQ(HexLines(after.Output), (std::vector<std::string>{"0xe2", "0xd1", "0xfd", "0xfc"}))
      << Describe(after);
  ASSERT_TRUE(uno.Stop());
  EXPECT_EQ(uno.DumpedText("fuses.txt"), "lfuse E2\nhfuse D1\nefuse FD\nlock FC\n");
  EXPECT_EQ(uno.DumpedText("refusals.txt"), "");
  EXPECT_FALSE(uno.SawModeFault());
}

// -B as avrdude turns it into SCK_DURATION, and the SCK phase (in 16 MHz cycles) the model
// must see: at most the frequency the value stands for, and not much slower (-B 1: more
// than two clocks of a factory-fresh 1 MHz target).
struct ClockCase {
  const char* Option;
  std::uint64_t ShortestPhase;  // 1.8432 MHz, 460.8 kHz, 115.2 kHz, 57.6 kHz, 7.3728 MHz/(24d+20)
  std::uint64_t LongestPhase;
};

void PrintTo(const ClockCase& c, std::ostream* os) { *os << "-B " << c.Option; }

class IspClock : public testing::TestWithParam<ClockCase> {};

TEST_P(IspClock, WritesAndVerifiesAtTheClockAsked) {
  const ClockCase& c = GetParam();
  StkBench uno("m328p");
  ASSERT_FALSE(uno.Port().empty());
  std::vector<std::uint8_t> image = RandomBytes(300, 3);
  TempFile hex("small.hex", ToIntelHex(0x1000, image));
  const ToolRun write =
      RunCommandLine(VerifyingHead("m328p") + " -B " + c.Option + " -P " + uno.Port() +
                         " -U flash:w:" + hex.Path() + ":i -U lfuse:r:-:h",
                     60s);
  ASSERT_EQ(write.ExitStatus, 0) << Describe(write);
  EXPECT_EQ(HexLines(write.Output), std::vector<std::string>{"0x62"}) << Describe(write);
  ExpectWrittenWithinPhases(uno, 0x1000, image, c.ShortestPhase, c.LongestPhase);
}

INSTANTIATE_TEST_SUITE_P(
    B, IspClock,
    testing::Values(ClockCase{"1", 40, 44},     // the 1 MHz chip's limit: about 190 kHz, bit-banged
                    ClockCase{"5", 70, 84},     // bit-banged, 115.2 kHz
                    ClockCase{"10", 139, 160},  // 57.6 kHz
                    ClockCase{"20", 178, 200}),  // d = 6: 44.96 kHz
    [](const testing::TestParamInfo<ClockCase>& info) {
      return std::string("B") + info.param.Option;
    });

// -B names the fastest clock the user allows; the firmware goes no faster than the chip in
// the socket takes, as its clock fuses say (set first, at a bit clock every chip takes).
struct TargetClockCase {
  const char* Name;
  const char* LowFuse;
  const char* Option;
  std::uint64_t ShortestPhase;  // in 16 MHz cycles
  std::uint64_t LongestPhase;
};

void PrintTo(const TargetClockCase& c, std::ostream* os) { *os << c.Name; }

class TargetClock : public testing::TestWithParam<TargetClockCase> {};

TEST_P(TargetClock, TheFastestClockTheChipTakesAndNoFaster) {
  const TargetClockCase& c = GetParam();
  StkBench uno("m328p");
  ASSERT_FALSE(uno.Port().empty());
  const ToolRun fuse = RunCommandLine(
      NoVerifyHead("m328p") + " -B 100 -P " + uno.Port() + " -U lfuse:w:0x" + c.LowFuse + ":m",
      60s);
  ASSERT_EQ(fuse.ExitStatus, 0) << Describe(fuse);
  const std::vector<std::uint8_t> image = RandomBytes(300, 9);
  TempFile hex("small.hex", ToIntelHex(0x2000, image));
  const ToolRun write = RunCommandLine(
      VerifyingHead("m328p") + c.Option + " -P " + uno.Port() + " -U flash:w:" + hex.Path() + ":i",
      120s);
  ASSERT_EQ(write.ExitStatus, 0) << Describe(write);
  EXPECT_NE(write.Output.find("300 bytes of flash verified"), std::string::npos) << Describe(write);
  ExpectWrittenWithinPhases(uno, 0x2000, image, c.ShortestPhase, c.LongestPhase);
}

INSTANTIATE_TEST_SUITE_P(
    Chips, TargetClock,
    testing::Values(
        // 2 clocks of the RC oscillator 10 % slow, and 10 % more: at least 40 cycles (42 made).
        TargetClockCase{"FactoryFresh1MHz", "62", " -B 1", 40, 44},
        // -B 1 allows 460.8 kHz, which both take with room to spare.
        TargetClockCase{"Rc8MHz", "E2", " -B 1", 18, 20},
        TargetClockCase{"Crystal16MHz", "FF", " -B 1", 18, 20},
        // 128 kHz 10 % slow: phases over 19.1 us, about 26 kHz.
        TargetClockCase{"Oscillator128kHz", "E3", " -B 1", 307, 330},
        // The fastest -B: 1 MHz hardware SPI for the crystal, still 200 kHz for the 1 MHz chip.
        TargetClockCase{"Crystal16MHzFastestB", "FF", " -B 0.5", 8, 8},
        TargetClockCase{"FactoryFresh1MHzFastestB", "62", " -B 0.5", 40, 44}),
    [](const testing::TestParamInfo<TargetClockCase>& info) {
      return std::string(info.param.Name);
    });

// A chip set for an external clock answers nobody until D3, wired to its XTAL1, gives it one:
// avrdude's terminal sets the oscillator (-F, as its ENTER fails without a clock), the
// clock stays on for the next runs, which read the fuses and put the factory ones back;
// with the clock off again the chip runs on its RC oscillator.
TEST(ClockOutput, BringsBackAChipSetForAnExternalClock) {
  StkBench uno("m328p", 120, {"--fuses", "l=E0"});
  ASSERT_FALSE(uno.Port().empty());
  const qf::CommandLine read = qf::FuseReadCommand("m328p", uno.Port());
  const ToolRun lost = RunFrontEnd(read, 30s);
  EXPECT_NE(lost.ExitStatus, 0) << Describe(lost);
  const auto terminal = [&](const std::string& commands) {
    return qf::test::RunCommand(
        {"/bin/sh", "-c",
         "printf '" + commands + "' | " + NoVerifyHead("m328p") + " -F -t -P " + uno.Port()},
        60s);
  };
  terminal("fosc 1M\\nquit\\n");  // exits 1: its own ENTER found no chip
  const ToolRun found = RunFrontEnd(read, 30s);
  EXPECT_EQ(HexLines(found.Output), (std::vector<std::string>{"0xe0", "0xd9", "0xff", "0xff"}))
      << Describe(found);
  const ToolRun restore =
      RunCommandLine(NoVerifyHead("m328p") + " -B 1 -P " + uno.Port() + " -U lfuse:w:0x62:m", 30s);
  EXPECT_EQ(restore.ExitStatus, 0) << Describe(restore);
  const ToolRun off = terminal("fosc off\\nquit\\n");
  EXPECT_EQ(off.ExitStatus, 0) << Describe(off);
  const ToolRun factory = RunFrontEnd(read, 30s);
  EXPECT_EQ(HexLines(factory.Output), (std::vector<std::string>{"0x62", "0xd9", "0xff", "0xff"}))
      << Describe(factory);
  ASSERT_TRUE(uno.Stop());
  EXPECT_EQ(uno.DumpedText("refusals.txt"), "");
  EXPECT_FALSE(uno.SawModeFault());
}

TEST(Signature, AvrdudeRefusesAWrongPart) {
  StkBench uno("m328p");
  ASSERT_FALSE(uno.Port().empty());
  const ToolRun run = RunFrontEnd(qf::FuseReadCommand("m8", uno.Port()), 30s);
  EXPECT_NE(run.ExitStatus, 0) << Describe(run);
  EXPECT_NE(run.Output.find("device signature = 0x1e950f"), std::string::npos) << Describe(run);
  EXPECT_NE(run.Output.find("expected signature for ATmega8 is 1E 93 07"), std::string::npos)
      << Describe(run);
  EXPECT_TRUE(HexLines(run.Output).empty());
}

// An empty socket: MISO floats high, no attempt echoes the enable, and avrdude gives up at
// once, run after run, instead of waiting on a firmware that hangs. Flash reads at every
// clock the front end offers (-B 1 takes the hardware SPI path, the rest are bit-banged).
TEST(EmptySocket, EachRunEndsWithAClearErrorAndLeavesTheLinesFloating) {
  StkBench uno("m328p", 60, {"--socket", "empty"});
  ASSERT_FALSE(uno.Port().empty());
  const qf::test::SimClock& clock = *uno.Bench().Clock();
  TempFile back("back.hex");
  for (const std::string_view clockOption : qf::kIspClockOptions) {
    SCOPED_TRACE(clockOption);
    const auto start = clock.Now();
    const ToolRun run =
        RunFrontEnd(qf::AvrFlashReadCommand("m328p", uno.Port(), clockOption, back.Path()), 30s);
    EXPECT_LT(clock.Now() - start, 5s);  // simulated time
    EXPECT_EQ(run.ExitStatus, 1) << Describe(run);
    EXPECT_NE(run.Output.find("initialization failed"), std::string::npos) << Describe(run);
    EXPECT_TRUE(HexLines(run.Output).empty());
    EXPECT_EQ(TargetLines(uno.Bench().RequestPins()), kFloating);
  }
  EXPECT_FALSE(uno.SawModeFault());
}

// JP3 fitted: the firmware runs on from one avrdude to the next, and between runs the Uno
// drives no target line.
TEST(Sessions, ThreeRunsInARowEachLeaveTheLinesFloating) {
  StkBench uno("m328p");
  ASSERT_FALSE(uno.Port().empty());
  const auto image = RandomBytes(2048, 6);
  TempFile hex("image.hex", ToIntelHex(0, image));
  TempFile back("back.hex");
  const qf::CommandLine runs[] = {
      qf::AvrFlashWriteCommand("m328p", uno.Port(), qf::kIspClockOptions[0], hex.Path()),
      qf::AvrFlashReadCommand("m328p", uno.Port(), qf::kIspClockOptions[0], back.Path()),
      qf::FuseReadCommand("m328p", uno.Port()),
  };
  for (const qf::CommandLine& command : runs) {
    const ToolRun run = RunFrontEnd(command, 60s);
    EXPECT_EQ(run.ExitStatus, 0) << command.Display() << "\n" << Describe(run);
    EXPECT_EQ(TargetLines(uno.Bench().RequestPins()), kFloating) << command.Display();
  }
  EXPECT_EQ(HexBytes(back.Read(), 0, image.size()), image);
  ASSERT_TRUE(uno.Stop());
  EXPECT_EQ(uno.DumpedText("refusals.txt"), "");
  EXPECT_FALSE(uno.SawModeFault());
}

// An avrdude killed in the middle of a write leaves the target in programming mode; the next
// run starts over and works, and leaves the lines floating.
TEST(Sessions, ARunKilledInTheMiddleOfAWriteThenANewRunWorks) {
  StkBench uno("m328p", 200);
  ASSERT_FALSE(uno.Port().empty());
  TempFile big("big.hex", ToIntelHex(0, RandomBytes(32768, 7)));
  {
    qf::test::ChildProcess killed(
        ToolWords(qf::AvrFlashWriteCommand("m328p", uno.Port(), " -B 10", big.Path())));
    ASSERT_TRUE(killed.WaitForLine("avrdude: writing", 60s)) << killed.Output();
    const qf::test::Deadline pagesUnderWay(uno.Bench().Clock(), 2s);
    while (!pagesUnderWay.Passed()) std::this_thread::sleep_for(pagesUnderWay.NextWait());
    killed.Signal(SIGKILL);
    ASSERT_TRUE(killed.WaitExit(10s));
  }
  const auto image = RandomBytes(1024, 8);
  TempFile hex("image.hex", ToIntelHex(0x400, image));
  const ToolRun write = RunCommandLine(
      VerifyingHead("m328p") + " -B 5 -P " + uno.Port() + " -U flash:w:" + hex.Path() + ":i", 60s);
  ASSERT_EQ(write.ExitStatus, 0) << Describe(write);
  EXPECT_NE(write.Output.find("1024 bytes of flash verified"), std::string::npos)
      << Describe(write);
  EXPECT_EQ(TargetLines(uno.Bench().RequestPins()), kFloating);
  ASSERT_TRUE(uno.Stop());
  const auto flash = uno.DumpedFile("flash.bin");
  ASSERT_EQ(flash.size(), 32768u);
  EXPECT_EQ(std::vector<std::uint8_t>(flash.begin() + 0x400, flash.begin() + 0x800), image);
  EXPECT_EQ(std::vector<std::uint8_t>(flash.begin(), flash.begin() + 0x400),
            std::vector<std::uint8_t>(0x400, 0xFF));  // erased
  EXPECT_FALSE(uno.SawModeFault());
}

// The other parts of the model: the small ATtiny85 and the ATmega2560, whose upper 128 KiB
// need the Load Extended Address instruction.
struct PartCase {
  const char* Part;
  std::uint32_t FlashBytes;
  std::uint32_t Address;
};

void PrintTo(const PartCase& c, std::ostream* os) { *os << c.Part; }

class OtherPart : public testing::TestWithParam<PartCase> {};

TEST_P(OtherPart, WritesAndVerifiesAtBothEndsOfFlash) {
  const PartCase& c = GetParam();
  StkBench uno(c.Part);
  ASSERT_FALSE(uno.Port().empty());
  const auto low = RandomBytes(200, 4);
  const auto high = RandomBytes(512, 5);
  std::string text = ToIntelHex(0, low);
  text = text.substr(0, text.size() - 12) + ToIntelHex(c.Address, high);  // one end record
  TempFile hex("parts.hex", text);
  const ToolRun write = RunCommandLine(
      VerifyingHead(c.Part) + " -B 5 -P " + uno.Port() + " -U flash:w:" + hex.Path() + ":i", 60s);
  ASSERT_EQ(write.ExitStatus, 0) << Describe(write);
  ASSERT_TRUE(uno.Stop());
  const auto flash = uno.DumpedFile("flash.bin");
  ASSERT_EQ(flash.size(), c.FlashBytes);
  EXPECT_EQ(std::vector<std::uint8_t>(flash.begin(), flash.begin() + 200), low);
  EXPECT_EQ(std::vector<std::uint8_t>(flash.begin() + c.Address, flash.begin() + c.Address + 512),
            high);
  EXPECT_EQ(flash[c.Address - 1], 0xFF);
  EXPECT_EQ(uno.DumpedText("refusals.txt"), "");
  EXPECT_FALSE(uno.SawModeFault());
}

INSTANTIATE_TEST_SUITE_P(Parts, OtherPart,
                         testing::Values(PartCase{"t85", 8192, 0x1E00},
                                         PartCase{"m2560", 262144, 0x3FE00}),
                         [](const testing::TestParamInfo<PartCase>& info) {
                           return std::string(info.param.Part);
                         });

}  // namespace
