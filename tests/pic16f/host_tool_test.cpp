// quillpic, started by its ardpicprog name with the front end's command lines, against the PIC
// programmer firmware on the bench: the whole chain from a HEX file to the model's memories.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/temp_folder.h"
#include "tests/support/bench_process.h"
#include "tests/support/files.h"
#include "tests/support/pic_host_tool.h"

namespace qf::test {
namespace {

using namespace std::chrono_literals;

const std::string kArdpicprog = std::string(QUILLPIC_DIR) + "/ardpicprog";

// A run of the tool, timed in the bench's time and in wall time.
struct TimedRun : PicToolRun {
  // The bench's clock moves apart from the host's, so a transfer can take a different number of
  // seconds on each. Both stay zero until RunTool fills them in.
  std::chrono::duration<double> Simulated{};
  std::chrono::duration<double> Wall{};
};

// Runs the tool to its end and measures around the whole process, so start-up and exit count in
// both times as well as the transfer. The chip's state stays in the bench, which is why a second
// call on the same bench can read what the first one wrote.
TimedRun RunTool(const BenchProcess& bench, const std::vector<std::string>& args) {
  const auto simStart = bench.Clock()->Now();
  const auto wallStart = std::chrono::steady_clock::now();
  // The braces initialise the base part from the tool's result; this works because TimedRun is an
  // aggregate, and a constructor added to it would change that.
  TimedRun run{RunPicTool(kArdpicprog, args, 240s)};
  run.Simulated = bench.Clock()->Now() - simStart;
  run.Wall = std::chrono::steady_clock::now() - wallStart;
  return run;
}

// The sizes are counts, so program addresses run from 0 to ProgramWords - 1, while the addresses
// in Config are the chip's own, in the 2000 range.
struct Chip {
  const char* Target;
  std::uint32_t ProgramWords;
  std::uint32_t DataBytes;
  std::vector<std::pair<std::uint32_t, std::uint16_t>> Config;  // written and read back alike
};

const Chip k628a{"pic16f628a", 2048, 128, {{0x2007, 0x3F62}}};
const Chip k84{"pic16f84", 1024, 64, {{0x2007, 0x3FF9}}};
const Chip k877a{"pic16f877a", 8192, 256, {{0x2007, 0x3F72}}};
const Chip k887{"pic16f887", 8192, 256, {{0x2007, 0x2FD4}, {0x2008, 0x3EFF}}};
const Chip k675{"pic12f675", 1024, 128, {{0x2007, 0x01B4}}};

// Every program word (but a calibration word), every EEPROM byte, user IDs and configuration.
PicWords ImageOf(const Chip& chip) {
  return FullImage(chip.ProgramWords, chip.DataBytes, chip.Config);
}

// What the tool says of the chip it works on, first on standard output.
std::string DeviceLine(const char* target, std::uint32_t programWords, std::uint32_t dataBytes) {
  return "Device " + std::string(target) + ", program memory: " + std::to_string(programWords) +
         " words, data memory: " + std::to_string(dataBytes) + " bytes.\n";
}

// The model's supplies once the tool has gone: it powered the chip off.
void ExpectPoweredOff(const BenchProcess& bench) {
  const auto state = KeyedLines(bench.DumpedText("state.txt"));
  EXPECT_EQ(state.count("vdd") ? state.at("vdd") : "none", "off");
  EXPECT_EQ(state.count("mclr") ? state.at("mclr") : "none", "low");
}

struct WriteReadCase {
  const char* Name;
  Chip Part;
  // Passed on to both the write and the read command line.
  const char* DOption;  // "" auto-detects
  bool Measure = false;
};

class WriteRead : public testing::TestWithParam<WriteReadCase> {};

TEST_P(WriteRead, ChipHoldsTheFileAndReadsBackEqual) {
  const WriteReadCase& c = GetParam();
  qf::TempFolder folder("quillpic-bench");
  BenchProcess bench(PIC16F_FIRMWARE, c.Part.Target, 600);
  ASSERT_FALSE(bench.Port().empty());
  const PicWords image = ImageOf(c.Part);
  WriteFile(folder.File("in.hex"), PicWordsToHex(image));
  // Configuration cells only lose bits until an erase sets them: a worn configuration word
  // burnt first makes the read-back below prove that the write erased the chip.
  const std::uint16_t config = c.Part.Config[0].second;
  const auto worn = static_cast<std::uint16_t>(config & (config - 1));
  WriteFile(folder.File("worn.hex"), PicWordsToHex({{0x2007, worn}}));
  std::vector<std::string> wear = PicWriteLine(c.DOption, bench.Port(), folder.File("worn.hex"));
  wear.erase(std::find(wear.begin(), wear.end(), "--erase"));
  const TimedRun wearing = RunTool(bench, wear);
  ASSERT_EQ(wearing.Status, 0) << wearing.Out << wearing.Err;

  const TimedRun write =
      RunTool(bench, PicWriteLine(c.DOption, bench.Port(), folder.File("in.hex")));
  ASSERT_EQ(write.Status, 0) << write.Out << write.Err;
  EXPECT_NE(write.Out.find("Device " + std::string(c.Part.Target) +
                           ", program memory: " + std::to_string(c.Part.ProgramWords) + " words"),
            std::string::npos)
      << write.Out;
  const TimedRun read =
      RunTool(bench, PicReadLine(c.DOption, bench.Port(), folder.File("out.hex")));
  ASSERT_EQ(read.Status, 0) << read.Out << read.Err;
  EXPECT_TRUE(
      read.Out.starts_with(DeviceLine(c.Part.Target, c.Part.ProgramWords, c.Part.DataBytes)))
      << read.Out;
  EXPECT_EQ(PicWordsFromHex(ReadFile(folder.File("out.hex"))), AsRead(image));

  ASSERT_EQ(bench.Stop(), 0);
  EXPECT_EQ(bench.DumpedText("refusals.txt"), "");
  ExpectPoweredOff(bench);
  // The model's own memories, in the PIC hex layout, hold the same; the ID word and a
  // calibration word above the configuration words (16F887: 2009, kept) are the chip's.
  PicWords dumped = PicWordsFromHex(bench.DumpedText("memory.hex"));
  dumped.erase(0x2006);
  const auto calibration = dumped.find(0x2009);
  if (calibration != dumped.end()) {
    EXPECT_NE(calibration->second, 0x3FFF);
    dumped.erase(calibration);
  }
  EXPECT_EQ(dumped, AsRead(image));

  if (c.Measure) {
    // The bytes alone at 19200 baud, 10 bits each: two per word each way.
    const double words = static_cast<double>(image.size());
    const double floor = words * 2 * 10 / 19200;
    std::printf(
        "%s: %.0f words; write %.2f s simulated (%.2f s wall), read %.2f s simulated (%.2f s "
        "wall); "
        "the bytes alone at 19200 baud: %.2f s\n",
        c.Part.Target, words, write.Simulated.count(), write.Wall.count(), read.Simulated.count(),
        read.Wall.count(), floor);
    RecordProperty("write_seconds", std::to_string(write.Simulated.count()));
    RecordProperty("read_seconds", std::to_string(read.Simulated.count()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    HostTool, WriteRead,
    testing::Values(WriteReadCase{"Pic16f628aNamed", k628a, "pic16f628a", true},
                    WriteReadCase{"Pic16f628aAutodetected", k628a, ""},
                    WriteReadCase{"Pic16f84Named", k84, "pic16f84"},
                    WriteReadCase{"Pic16f877aAutodetected", k877a, ""},
                    WriteReadCase{"Pic16f887WholeMemory", k887, "auto"}),
    [](const testing::TestParamInfo<WriteReadCase>& info) { return std::string(info.param.Name); });

struct RefusedCase {
  const char* Name;
  const char* Target;
  std::vector<std::string> BenchArgs;
  const char* DOption;
  const char* Err;           // the first line on stderr
  std::string ErrAlso = "";  // and further on
};

class Refused : public testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, ExitsWith76AndTouchesNothing) {
  const RefusedCase& c = GetParam();
  qf::TempFolder folder("quillpic-bench");
  BenchProcess bench(PIC16F_FIRMWARE, c.Target, 120, c.BenchArgs);
  ASSERT_FALSE(bench.Port().empty());
  WriteFile(folder.File("in.hex"), PicWordsToHex(ImageOf(k628a)));
  // A write, and a read that leaves no output file.
  for (const auto& args : {PicWriteLine(c.DOption, bench.Port(), folder.File("in.hex")),
                           PicReadLine(c.DOption, bench.Port(), folder.File("out.hex"))}) {
    const TimedRun result = RunTool(bench, args);
    EXPECT_EQ(result.Status, 76) << result.Out << result.Err;
    EXPECT_TRUE(result.Err.starts_with(c.Err)) << result.Err;
    EXPECT_NE(result.Err.find(c.ErrAlso), std::string::npos) << result.Err;
  }
  EXPECT_FALSE(std::filesystem::exists(folder.File("out.hex")));
  ASSERT_EQ(bench.Stop(), 0);
  // An empty socket has no model whose supplies could be asked.
  if (std::find(c.BenchArgs.begin(), c.BenchArgs.end(), "empty") == c.BenchArgs.end()) {
    ExpectPoweredOff(bench);
  }
  // Nothing was erased or written.
  const std::string program = bench.DumpedText("program.bin");
  EXPECT_EQ(program.find_first_not_of("\xFF\x3F"), std::string::npos);
}

const char* const kNothing =
    "No device in the programmer or programming voltage is not available.\n";
const char* const kUnknown = "Device pic16f887a is not supported by the programmer.\n";
// The firmware's parts as the tool lists them.
const std::string kFirmwareList =
    "pic12f629*, pic12f675*, pic16f630*, pic16f676*, pic16f84, pic16f84a*,\n"
    "pic16f87*, pic16f88*, pic16f627*, pic16f627a*, pic16f628*, pic16f628a*,\n"
    "pic16f648a*, pic16f684*, pic16f690*, pic16f877*, pic16f877a*,\n"
    "pic16f882*, pic16f883*, pic16f884*, pic16f886*, pic16f887*\n"
    "* = autodetected\n";
// A name the programmer does not know comes with that list, whatever the socket holds.
const std::string kUnknownWithList = kUnknown + std::string("Supported devices:\n") + kFirmwareList;

INSTANTIATE_TEST_SUITE_P(
    HostTool, Refused,
    testing::Values(
        RefusedCase{"Pic16f84NotNamed",
                    "pic16f84",
                    {},
                    "",
                    "Cannot autodetect: device in programmer does not have an identifier.\n"},
        RefusedCase{"OtherChipNamed",
                    "pic16f628a",
                    {},
                    "pic16f84a",
                    "Expecting pic16f84a but found pic16f628a.\n"},
        // A part that has a device ID would have answered with it: this is another chip.
        RefusedCase{"IdlessChipNamed",
                    "pic16f84",
                    {},
                    "pic16f628a",
                    "Expecting pic16f628a but found a chip without a device ID (a pic16f84?).\n"},
        RefusedCase{
            "UnknownNameIdlessChip", "pic16f84", {}, "pic16f887a", kUnknown, kUnknownWithList},
        RefusedCase{"UnknownNameOtherChip",
                    "pic16f628a",
                    {},
                    "pic16f887a",
                    "Expecting pic16f887a but found pic16f628a.\n",
                    kUnknownWithList},
        RefusedCase{"EmptySocket", "pic16f628a", {"--socket", "empty"}, "", kNothing},
        RefusedCase{
            "EmptySocketNamed", "pic16f628a", {"--socket", "empty"}, "pic16f628a", kNothing},
        RefusedCase{"No13Volts", "pic16f628a", {"--vpp", "off"}, "", kNothing}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.Name); });

// A speed the firmware does not run at: nothing but garbage crosses the line, and the user
// is told the firmware's speed.
TEST(HostTool, AnotherSpeedIsSaidAndTouchesNothing) {
  qf::TempFolder folder("quillpic-bench");
  BenchProcess bench(PIC16F_FIRMWARE, "pic16f628a", 120);
  ASSERT_FALSE(bench.Port().empty());
  WriteFile(folder.File("in.hex"), PicWordsToHex(ImageOf(k628a)));
  std::vector<std::string> args = PicWriteLine("", bench.Port(), folder.File("in.hex"));
  *std::find(args.begin(), args.end(), "19200") = "115200";
  const TimedRun result = RunTool(bench, args);
  EXPECT_EQ(result.Status, 74) << result.Out << result.Err;
  EXPECT_NE(result.Err.find(
                "The PIC programmer firmware runs at 19200 baud; this run used --speed 115200.\n"),
            std::string::npos)
      << result.Err;
  ASSERT_EQ(bench.Stop(), 0);
  EXPECT_EQ(bench.DumpedText("refusals.txt"), "");
  const std::string program = bench.DumpedText("program.bin");
  EXPECT_EQ(program.find_first_not_of("\xFF\x3F"), std::string::npos);
}

// The 12F675's factory OSCCAL is 3458 and its bandgap bits 1000. The file, from another chip,
// brings 3455 and 2000.
struct CalibrationCase {
  const char* Name;
  bool Force;
  const char* DOption;
  std::uint16_t Osccal;  // as read back
  std::uint16_t Config;
  // The value now in the chip, then the factory one, as state.txt has them after the key.
  const char* OsccalState;
  const char* BandgapState;
};

class Calibration : public testing::TestWithParam<CalibrationCase> {};

TEST_P(Calibration, Pic12f675KeepsItsOwnUnlessForced) {
  const CalibrationCase& c = GetParam();
  qf::TempFolder folder("quillpic-bench");
  BenchProcess bench(PIC16F_FIRMWARE, "pic12f675", 300);
  ASSERT_FALSE(bench.Port().empty());
  PicWords image = ImageOf(k675);
  image[0x3FF] = 0x3455;
  image[0x2007] = 0x21B4;
  WriteFile(folder.File("in.hex"), PicWordsToHex(image));
  std::vector<std::string> args = PicWriteLine(c.DOption, bench.Port(), folder.File("in.hex"));
  if (c.Force) args.insert(args.begin(), "--force-calibration");
  const TimedRun write = RunTool(bench, args);
  ASSERT_EQ(write.Status, 0) << write.Out << write.Err;
  const TimedRun read =
      RunTool(bench, PicReadLine(c.DOption, bench.Port(), folder.File("out.hex")));
  ASSERT_EQ(read.Status, 0) << read.Out << read.Err;
  EXPECT_TRUE(read.Out.starts_with(DeviceLine("pic12f675", 1024, 128))) << read.Out;
  PicWords expected = AsRead(image);
  expected[0x3FF] = c.Osccal;
  expected[0x2007] = c.Config;
  EXPECT_EQ(PicWordsFromHex(ReadFile(folder.File("out.hex"))), expected);
  ASSERT_EQ(bench.Stop(), 0);
  EXPECT_EQ(bench.DumpedText("refusals.txt"), "");
  const auto state = KeyedLines(bench.DumpedText("state.txt"));
  EXPECT_EQ(state.at("osccal"), c.OsccalState);
  EXPECT_EQ(state.at("bandgap"), c.BandgapState);
}

INSTANTIATE_TEST_SUITE_P(HostTool, Calibration,
                         testing::Values(CalibrationCase{"Kept", false, "auto", 0x3458, 0x11B4,
                                                         "3458 factory 3458", "1000 factory 1000"},
                                         CalibrationCase{"Forced", true, "", 0x3455, 0x21B4,
                                                         "3455 factory 3458", "2000 factory 1000"}),
                         [](const testing::TestParamInfo<CalibrationCase>& info) {
                           return std::string(info.param.Name);
                         });

// Forcing with a file that brings no calibration would lose it: refused before the erase, the
// chip's own OSCCAL and bandgap bits untouched.
TEST(HostTool, ForcingWithoutCalibrationDataIsRefusedBeforeTheErase) {
  qf::TempFolder folder("quillpic-bench");
  BenchProcess bench(PIC16F_FIRMWARE, "pic12f675", 120);
  ASSERT_FALSE(bench.Port().empty());
  PicWords image = ImageOf(k675);
  image[0x3FF] = 0x3FFF;
  WriteFile(folder.File("nocal.hex"), PicWordsToHex(image));
  std::vector<std::string> args = PicWriteLine("", bench.Port(), folder.File("nocal.hex"));
  args.insert(args.begin(), "--force-calibration");
  const TimedRun result = RunTool(bench, args);
  EXPECT_EQ(result.Status, 74) << result.Out << result.Err;
  EXPECT_EQ(result.Err, "Input does not have calibration data. Will not erase device.\n");
  ASSERT_EQ(bench.Stop(), 0);
  ExpectPoweredOff(bench);
  const auto state = KeyedLines(bench.DumpedText("state.txt"));
  EXPECT_EQ(state.at("osccal"), "3458 factory 3458");
  EXPECT_EQ(state.at("bandgap"), "1000 factory 1000");
  const PicWords dumped = PicWordsFromHex(bench.DumpedText("memory.hex"));
  for (std::uint32_t a = 0; a < 0x3FF; ++a) {
    if (dumped.at(a) != 0x3FFF) {
      ADD_FAILURE() << "program word " << a << " was written";
      break;
    }
  }
}

// Words that do not fit the chip's memories are refused before the erase: the chip keeps what
// an earlier write left.
TEST(HostTool, DataThatDoesNotFitIsRefusedBeforeTheErase) {
  qf::TempFolder folder("quillpic-bench");
  BenchProcess bench(PIC16F_FIRMWARE, "pic16f628a", 300);
  ASSERT_FALSE(bench.Port().empty());
  const PicWords image = ImageOf(k628a);
  WriteFile(folder.File("in.hex"), PicWordsToHex(image));
  const TimedRun write = RunTool(bench, PicWriteLine("", bench.Port(), folder.File("in.hex")));
  ASSERT_EQ(write.Status, 0) << write.Out << write.Err;
  const struct {
    std::uint32_t Address;
    std::uint16_t Word;
    const char* Err;
  } cases[] = {
      {0x0010, 0x4000, "word 4000 at 0010 does not fit the device's 14-bit program memory"},
      {0x2007, 0x7FFF, "word 7FFF at 2007 does not fit the device's 14-bit configuration memory"},
      {0x2101, 0x0100, "word 0100 at 2101 does not fit the device's 8-bit data memory"},
  };
  for (const auto& c : cases) {
    PicWords bad = image;
    bad[c.Address] = c.Word;
    WriteFile(folder.File("bad.hex"), PicWordsToHex(bad));
    const TimedRun result = RunTool(bench, PicWriteLine("", bench.Port(), folder.File("bad.hex")));
    EXPECT_EQ(result.Status, 65) << result.Err;
    EXPECT_EQ(result.Err, "quillpic: " + folder.File("bad.hex") + ": " + c.Err + "\n");
  }
  ASSERT_EQ(bench.Stop(), 0);
  EXPECT_EQ(bench.DumpedText("refusals.txt"), "");
  ExpectPoweredOff(bench);
  PicWords dumped = PicWordsFromHex(bench.DumpedText("memory.hex"));
  dumped.erase(0x2006);
  EXPECT_EQ(dumped, AsRead(image));

  // Each refused run reads the device first: on a chip of its own, each leaves it powered
  // off and as the factory left it.
  const std::string factory = [] {
    BenchProcess untouched(PIC16F_FIRMWARE, "pic16f628a", 60);
    EXPECT_EQ(untouched.Stop(), 0);
    return untouched.DumpedText("memory.hex");
  }();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Err);
    BenchProcess own(PIC16F_FIRMWARE, "pic16f628a", 60);
    ASSERT_FALSE(own.Port().empty());
    PicWords bad = image;
    bad[c.Address] = c.Word;
    WriteFile(folder.File("bad.hex"), PicWordsToHex(bad));
    EXPECT_EQ(RunTool(own, PicWriteLine("", own.Port(), folder.File("bad.hex"))).Status, 65);
    ASSERT_EQ(own.Stop(), 0);
    ExpectPoweredOff(own);
    EXPECT_EQ(own.DumpedText("memory.hex"), factory);
  }
}

// An erased chip read with --skip-ones saves nothing but the end record; read whole, it gives
// every word but the device ID.
TEST(HostTool, ErasedChipSavesNothingWithSkipOnesAndNeverTheId) {
  qf::TempFolder folder("quillpic-bench");
  BenchProcess bench(PIC16F_FIRMWARE, "pic16f628a", 120);
  ASSERT_FALSE(bench.Port().empty());
  TimedRun result =
      RunTool(bench, {"--erase", "--skip-ones", "-p", bench.Port(), "-o", folder.File("ones.hex")});
  ASSERT_EQ(result.Status, 0) << result.Err;
  EXPECT_EQ(ReadFile(folder.File("ones.hex")), ":00000001FF\n");
  result = RunTool(bench, {"-p", bench.Port(), "-o", folder.File("all.hex")});
  ASSERT_EQ(result.Status, 0) << result.Err;
  const PicWords all = PicWordsFromHex(ReadFile(folder.File("all.hex")));
  EXPECT_EQ(all.size(), 2048u + 7u + 128u);
  EXPECT_EQ(all.count(0x2006), 0u);
  EXPECT_EQ(all.at(0x2100), 0x00FF);
}

// --list-devices gives the firmware's list without asking for the chip, so an empty socket
// does not stop it; with a chip in the socket, it never enters programming mode.
TEST(HostTool, ListDevicesLeavesTheSocketAlone) {
  for (const char* socket : {"full", "empty"}) {
    SCOPED_TRACE(socket);
    BenchProcess bench(PIC16F_FIRMWARE, "pic16f628a", 60, {"--socket", socket});
    ASSERT_FALSE(bench.Port().empty());
    // The port from the environment.
    const PicToolRun result =
        RunPicTool(kArdpicprog, {"--list-devices"}, 60s, {"PIC_PORT=" + bench.Port()});
    ASSERT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Out, "Devices the programmer supports:\n" + kFirmwareList);
    ASSERT_EQ(bench.Stop(), 0);
    if (std::string(socket) == "full") {
      const auto state = KeyedLines(bench.DumpedText("state.txt"));
      EXPECT_EQ(state.count("program-mode-entries") ? state.at("program-mode-entries") : "none",
                "0");
    }
  }
}

// --verify against a written chip: equal, or the first differing address named with its
// memory, status 2, and the chip as it was.
struct VerifyCase {
  const char* Name;
  std::vector<std::pair<std::uint32_t, std::uint16_t>> Changes;  // to the written file
  std::vector<std::string> Options;
  int Status;
  const char* Verdict;
};

class Verify : public testing::TestWithParam<Chip> {};

TEST_P(Verify, SaysEqualOrNamesTheFirstDifference) {
  const Chip& chip = GetParam();
  const bool calibrated = std::string(chip.Target) == "pic12f675";
  qf::TempFolder folder("quillpic-bench");
  BenchProcess bench(PIC16F_FIRMWARE, chip.Target, 600);
  ASSERT_FALSE(bench.Port().empty());
  PicWords image = ImageOf(chip);
  if (calibrated) {
    // Another chip's calibration: a burn keeps the chip's own, so does a verify.
    image[0x3FF] = 0x3455;
    image[0x2007] = 0x21B4;
  }
  WriteFile(folder.File("in.hex"), PicWordsToHex(image));
  const TimedRun write = RunTool(bench, PicWriteLine("", bench.Port(), folder.File("in.hex")));
  ASSERT_EQ(write.Status, 0) << write.Out << write.Err;

  const std::string words = std::to_string(image.size() - (calibrated ? 1 : 0));
  std::vector<VerifyCase> cases = {
      {"the file written", {}, {}, 0, "Verify: equal, "},
      {"a data byte and a program word",
       {{0x2105, 0x00}, {0x0123, 0x0000}, {0x0124, 0x3FFF}},
       {},
       2,
       "differs at 0x0123 (program memory: chip "},
      {"a data byte", {{0x2100 + chip.DataBytes - 1, 0x01}}, {}, 2, "differs at 0x"},
      {"a user ID", {{0x2002, 0x0000}}, {}, 2, "differs at 0x2002 (user IDs: chip "},
      {"the configuration word",
       {{0x2007, static_cast<std::uint16_t>(chip.Config[0].second ^ 0x0004)}},
       {},
       2,
       "differs at 0x2007 (configuration: chip "},
  };
  if (calibrated) {
    cases.push_back({"its calibration compared",
                     {},
                     {"--force-calibration"},
                     2,
                     "differs at 0x03FF (program memory: chip 3458, file 3455), 2 of "});
  }
  for (const VerifyCase& c : cases) {
    PicWords file = image;
    for (const auto& [address, word] : c.Changes) file[address] = word;
    WriteFile(folder.File("verify.hex"), PicWordsToHex(file));
    std::vector<std::string> args = {
        "--verify", "--speed", "19200", "-p", bench.Port(), "-i", folder.File("verify.hex")};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    const TimedRun run = RunTool(bench, args);
    EXPECT_EQ(run.Status, c.Status) << c.Name << "\n" << run.Out << run.Err;
    EXPECT_NE(run.Out.find(c.Verdict), std::string::npos) << c.Name << "\n" << run.Out;
    if (c.Status == 0) {
      EXPECT_NE(run.Out.find(words + " words of "), std::string::npos) << run.Out;
    }
    if (c.Changes.size() == 3) {
      EXPECT_NE(run.Out.find(", 3 of " + words + " words"), std::string::npos) << run.Out;
    }
  }

  ASSERT_EQ(bench.Stop(), 0);
  EXPECT_EQ(bench.DumpedText("refusals.txt"), "");
  // Verifying wrote nothing: the chip holds what the burn left.
  PicWords dumped = PicWordsFromHex(bench.DumpedText("memory.hex"));
  dumped.erase(0x2006);
  PicWords expected = AsRead(image);
  if (calibrated) {
    expected[0x3FF] = 0x3458;
    expected[0x2007] = 0x11B4;
  }
  EXPECT_EQ(dumped, expected);
}

INSTANTIATE_TEST_SUITE_P(HostTool, Verify, testing::Values(k628a, k675),
                         [](const testing::TestParamInfo<Chip>& info) {
                           return std::string(info.param.Target);
                         });

}  // namespace
}  // namespace qf::test
