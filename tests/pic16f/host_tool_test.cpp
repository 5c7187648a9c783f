// quillpic, started by its ardpicprog name with the front end's command lines, against the PIC
// programmer firmware on the bench: the whole chain from a HEX file to the model's memories.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/temp_folder.h"
#include "tests/support/bench_process.h"
#include "tests/support/child_process.h"
#include "tests/support/intel_hex.h"

namespace {

using namespace std::chrono_literals;
using Words = std::map<std::uint32_t, std::uint16_t>;  // word address (hex file / 2) to word

const std::string kArdpicprog = std::string(QUILLPIC_DIR) + "/ardpicprog";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string HexOf(const Words& words) {
  std::string text;
  for (auto it = words.begin(); it != words.end();) {
    const std::uint32_t start = it->first;
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t next = start; it != words.end() && it->first == next; ++it, ++next) {
      bytes.push_back(static_cast<std::uint8_t>(it->second));
      bytes.push_back(static_cast<std::uint8_t>(it->second >> 8));
    }
    const std::string run = qf::test::ToIntelHex(start * 2, bytes);
    text += run.substr(0, run.size() - std::string(":00000001FF\n").size());
  }
  return text + ":00000001FF\n";
}

Words WordsOf(const std::string& hex) {
  Words words;
  for (const auto& [address, byte] : qf::test::FromIntelHex(hex)) {
    auto& word = words[address / 2];
    word = static_cast<std::uint16_t>(address % 2 ? (word & 0x00FF) | byte << 8 : (word & 0xFF00) | byte);
  }
  return words;
}

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
  std::chrono::duration<double> simulated{};
  std::chrono::duration<double> wall{};
};

// The front end's two command lines, as its runner splits them.
std::vector<std::string> WriteLine(const std::string& device, const std::string& port, const std::string& file) {
  std::vector<std::string> args = {"--erase", "--burn", "--speed", "19200"};
  if (!device.empty()) args.insert(args.end(), {"-d", device});
  args.insert(args.end(), {"-p", port, "-i", file});
  return args;
}

std::vector<std::string> ReadLine(const std::string& device, const std::string& port, const std::string& file) {
  std::vector<std::string> args = {"--speed", "19200"};
  if (!device.empty()) args.insert(args.end(), {"-d", device});
  args.insert(args.end(), {"-p", port, "-o", file});
  return args;
}

// Runs the tool (stderr apart) and times it in the bench's time and in wall time.
RunResult RunTool(const qf::TempFolder& folder, const qf::test::BenchProcess& bench, const std::vector<std::string>& args) {
  const std::string errFile = folder.File("stderr.txt");
  std::vector<std::string> argv = {"/bin/sh", "-c", "f=$1; shift; exec \"$@\" 2>\"$f\"", "sh", errFile,
                                   "/usr/bin/env", "-u", "PIC_DEVICE", "-u", "PIC_PORT", kArdpicprog};
  argv.insert(argv.end(), args.begin(), args.end());
  const auto simStart = bench.Clock()->Now();
  const auto wallStart = std::chrono::steady_clock::now();
  qf::test::ChildProcess child(argv);
  RunResult result;
  result.status = child.WaitExit(240s).value_or(-1);
  result.simulated = bench.Clock()->Now() - simStart;
  result.wall = std::chrono::steady_clock::now() - wallStart;
  result.out = child.Output();
  result.err = ReadFile(errFile);
  return result;
}

struct Chip {
  const char* target;
  std::uint32_t programWords;
  std::uint32_t dataBytes;
  std::vector<std::pair<std::uint32_t, std::uint16_t>> config;  // written and read back alike
};

const Chip k628a{"pic16f628a", 2048, 128, {{0x2007, 0x3F62}}};
const Chip k84{"pic16f84", 1024, 64, {{0x2007, 0x3FF9}}};
const Chip k887{"pic16f887", 8192, 256, {{0x2007, 0x2FD4}, {0x2008, 0x3EFF}}};
const Chip k675{"pic12f675", 1024, 128, {{0x2007, 0x01B4}}};

// Every program word (but a calibration word), every EEPROM byte, user IDs and configuration.
Words FullImage(const Chip& chip) {
  Words words;
  for (std::uint32_t a = 0; a < chip.programWords; ++a) words[a] = static_cast<std::uint16_t>((a * 0x9E5 + 0x123) & 0x3FFF);
  for (std::uint32_t a = 0x2000; a < 0x2004; ++a) words[a] = static_cast<std::uint16_t>(0x10 + a * 3 % 0x3000);
  for (const auto& [address, word] : chip.config) words[address] = word;
  for (std::uint32_t n = 0; n < chip.dataBytes; ++n) words[0x2100 + n] = static_cast<std::uint16_t>((n * 37 + 5) & 0xFF);
  return words;
}

// What a read of the chip gives: the image, the two reserved config words as erased, never the ID.
Words AsRead(Words image) {
  image[0x2004] = image[0x2005] = 0x3FFF;
  return image;
}

struct WriteReadCase {
  const char* name;
  Chip chip;
  const char* dOption;  // "" auto-detects
  bool measure = false;
};

class WriteRead : public testing::TestWithParam<WriteReadCase> {};

TEST_P(WriteRead, ChipHoldsTheFileAndReadsBackEqual) {
  const WriteReadCase& c = GetParam();
  qf::TempFolder folder("quillpic-bench");
  qf::test::BenchProcess bench(PIC16F_FIRMWARE, c.chip.target, 600);
  ASSERT_FALSE(bench.Port().empty());
  const Words image = FullImage(c.chip);
  std::ofstream(folder.File("in.hex")) << HexOf(image);

  const RunResult write = RunTool(folder, bench, WriteLine(c.dOption, bench.Port(), folder.File("in.hex")));
  ASSERT_EQ(write.status, 0) << write.out << write.err;
  EXPECT_NE(write.out.find("Device " + std::string(c.chip.target) + ", program memory: " +
                           std::to_string(c.chip.programWords) + " words"),
            std::string::npos)
      << write.out;
  const RunResult read = RunTool(folder, bench, ReadLine(c.dOption, bench.Port(), folder.File("out.hex")));
  ASSERT_EQ(read.status, 0) << read.out << read.err;
  EXPECT_EQ(WordsOf(ReadFile(folder.File("out.hex"))), AsRead(image));

  ASSERT_EQ(bench.Stop(), 0);
  EXPECT_EQ(bench.DumpedText("refusals.txt"), "");
  // The model's own memories, in the PIC hex layout, hold the same; the ID word and a
  // calibration word above the configuration words (16F887: 2009, kept) are the chip's.
  Words dumped = WordsOf(bench.DumpedText("memory.hex"));
  dumped.erase(0x2006);
  const auto calibration = dumped.find(0x2009);
  if (calibration != dumped.end()) {
    EXPECT_NE(calibration->second, 0x3FFF);
    dumped.erase(calibration);
  }
  EXPECT_EQ(dumped, AsRead(image));

  if (c.measure) {
    // The bytes alone at 19200 baud, 10 bits each: two per word each way.
    const double words = static_cast<double>(image.size());
    const double floor = words * 2 * 10 / 19200;
    std::printf("%s: %.0f words; write %.2f s simulated (%.2f s wall), read %.2f s simulated (%.2f s wall); "
                "the bytes alone at 19200 baud: %.2f s\n",
                c.chip.target, words, write.simulated.count(), write.wall.count(), read.simulated.count(),
                read.wall.count(), floor);
    RecordProperty("write_seconds", std::to_string(write.simulated.count()));
    RecordProperty("read_seconds", std::to_string(read.simulated.count()));
  }
}

INSTANTIATE_TEST_SUITE_P(HostTool, WriteRead,
                         testing::Values(WriteReadCase{"Pic16f628aNamed", k628a, "pic16f628a", true},
                                         WriteReadCase{"Pic16f628aAutodetected", k628a, ""},
                                         WriteReadCase{"Pic16f84Named", k84, "pic16f84"},
                                         WriteReadCase{"Pic16f887WholeMemory", k887, "auto"}),
                         [](const testing::TestParamInfo<WriteReadCase>& info) { return std::string(info.param.name); });

struct RefusedCase {
  const char* name;
  const char* target;
  std::vector<std::string> benchArgs;
  const char* dOption;
  const char* err;  // the first line on stderr
};

class Refused : public testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, ExitsWith76AndTouchesNothing) {
  const RefusedCase& c = GetParam();
  qf::TempFolder folder("quillpic-bench");
  qf::test::BenchProcess bench(PIC16F_FIRMWARE, c.target, 120, c.benchArgs);
  ASSERT_FALSE(bench.Port().empty());
  std::ofstream(folder.File("in.hex")) << HexOf(FullImage(k628a));
  const RunResult result = RunTool(folder, bench, WriteLine(c.dOption, bench.Port(), folder.File("in.hex")));
  EXPECT_EQ(result.status, 76) << result.out << result.err;
  EXPECT_TRUE(result.err.starts_with(c.err)) << result.err;
  ASSERT_EQ(bench.Stop(), 0);
  // Nothing was erased or written.
  const std::string program = bench.DumpedText("program.bin");
  EXPECT_EQ(program.find_first_not_of("\xFF\x3F"), std::string::npos);
}

const char* const kNothing = "No device in the programmer or programming voltage is not available.\n";

INSTANTIATE_TEST_SUITE_P(
    HostTool, Refused,
    testing::Values(
        RefusedCase{"Pic16f84NotNamed", "pic16f84", {}, "",
                    "Cannot autodetect: device in programmer does not have an identifier.\n"},
        RefusedCase{"OtherChipNamed", "pic16f628a", {}, "pic16f84a", "Expecting pic16f84a but found pic16f628a.\n"},
        RefusedCase{"EmptySocket", "pic16f628a", {"--socket", "empty"}, "", kNothing},
        RefusedCase{"EmptySocketNamed", "pic16f628a", {"--socket", "empty"}, "pic16f628a", kNothing},
        RefusedCase{"No13Volts", "pic16f628a", {"--vpp", "off"}, "", kNothing}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// "osccal 3458 factory 3458" and the like from the model's state.
std::map<std::string, std::string> State(const qf::test::BenchProcess& bench) {
  std::map<std::string, std::string> lines;
  std::istringstream in(bench.DumpedText("state.txt"));
  for (std::string line; std::getline(in, line);) {
    const auto space = line.find(' ');
    if (space != std::string::npos) lines[line.substr(0, space)] = line.substr(space + 1);
  }
  return lines;
}

// The 12F675's factory OSCCAL is 3458 and its bandgap bits 1000. The file, from another chip,
// brings 3455 and 2000.
struct CalibrationCase {
  const char* name;
  bool force;
  std::uint16_t osccal;  // as read back
  std::uint16_t config;
  const char* osccalState;
  const char* bandgapState;
};

class Calibration : public testing::TestWithParam<CalibrationCase> {};

TEST_P(Calibration, Pic12f675KeepsItsOwnUnlessForced) {
  const CalibrationCase& c = GetParam();
  qf::TempFolder folder("quillpic-bench");
  qf::test::BenchProcess bench(PIC16F_FIRMWARE, "pic12f675", 300);
  ASSERT_FALSE(bench.Port().empty());
  Words image = FullImage(k675);
  image[0x3FF] = 0x3455;
  image[0x2007] = 0x21B4;
  std::ofstream(folder.File("in.hex")) << HexOf(image);
  std::vector<std::string> args = WriteLine("", bench.Port(), folder.File("in.hex"));
  if (c.force) args.insert(args.begin(), "--force-calibration");
  const RunResult write = RunTool(folder, bench, args);
  ASSERT_EQ(write.status, 0) << write.out << write.err;
  const RunResult read = RunTool(folder, bench, ReadLine("", bench.Port(), folder.File("out.hex")));
  ASSERT_EQ(read.status, 0) << read.out << read.err;
  Words expected = AsRead(image);
  expected[0x3FF] = c.osccal;
  expected[0x2007] = c.config;
  EXPECT_EQ(WordsOf(ReadFile(folder.File("out.hex"))), expected);
  ASSERT_EQ(bench.Stop(), 0);
  EXPECT_EQ(bench.DumpedText("refusals.txt"), "");
  const auto state = State(bench);
  EXPECT_EQ(state.at("osccal"), c.osccalState);
  EXPECT_EQ(state.at("bandgap"), c.bandgapState);
}

INSTANTIATE_TEST_SUITE_P(
    HostTool, Calibration,
    testing::Values(CalibrationCase{"Kept", false, 0x3458, 0x11B4, "3458 factory 3458", "1000 factory 1000"},
                    CalibrationCase{"Forced", true, 0x3455, 0x21B4, "3455 factory 3458", "2000 factory 1000"}),
    [](const testing::TestParamInfo<CalibrationCase>& info) { return std::string(info.param.name); });

}  // namespace
