// hexmulen against the MCS51 firmware on the simulated Uno, through the bench's real pty: what
// the flasher writes must end up in the target model byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/bench_process.h"
#include "tests/support/child_process.h"
#include "tests/support/intel_hex.h"

namespace {

using namespace std::chrono_literals;
using qf::test::BenchProcess;

const std::string kFirmware = MCS51_FIRMWARE;

// size bytes of varied content, the same for the same seed.
std::vector<std::uint8_t> MakeImage(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes(size);
  for (std::uint8_t& byte : bytes) {
    byte = static_cast<std::uint8_t>(random());
  }
  return bytes;
}

bool WriteHexFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream file(path);
  file << qf::test::ToIntelHex(0, bytes);
  return file.good();
}

// The bytes of a HEX file from address 0 up to its last data byte, gaps FF; empty if a record
// is malformed.
std::vector<std::uint8_t> ReadHexFile(const std::string& path) {
  std::ifstream file(path);
  const auto bytes = qf::test::FromIntelHex(
      {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()});
  std::vector<std::uint8_t> image(bytes.empty() ? 0 : bytes.rbegin()->first + 1, 0xFF);
  for (const auto& [address, value] : bytes) {
    image[address] = value;
  }
  return image;
}

struct FlasherRun {
  int Status = -1;
  std::string Output;
};

FlasherRun RunHexmulen(const std::vector<std::string>& args, std::chrono::seconds timeout) {
  std::vector<std::string> argv{HEXMULEN};
  argv.insert(argv.end(), args.begin(), args.end());
  qf::test::ChildProcess flasher(argv);
  const auto status = flasher.WaitExit(timeout);
  return {status.value_or(-1), flasher.Output()};
}

std::string LineStartingWith(const std::string& text, const std::string& prefix) {
  const std::size_t start = text.find(prefix);
  return start == std::string::npos ? "" : text.substr(start, text.find('\n', start) - start);
}

using qf::test::TargetLines;
const char* const kFloating = qf::test::kFloatingTargetLines;

struct WriteCase {
  const char* Name;
  const char* Target;
  const char* DeviceLine;
  std::size_t ImageSize;
  bool ReadBack;  // also "hexmulen rd" into a file and compare
};

class Write : public testing::TestWithParam<WriteCase> {};

TEST_P(Write, TargetHoldsExactlyTheFile) {
  const WriteCase& c = GetParam();
  BenchProcess bench(kFirmware, c.Target, 120);
  ASSERT_FALSE(bench.Port().empty()) << bench.Process().Output();
  const std::vector<std::uint8_t> image =
      MakeImage(c.ImageSize, static_cast<unsigned>(c.ImageSize));
  const std::string imagePath = bench.DumpDir() + "/image.hex";
  ASSERT_TRUE(WriteHexFile(imagePath, image));

  const FlasherRun write = RunHexmulen({"wr", bench.Port(), imagePath}, 90s);
  EXPECT_EQ(write.Status, 0) << write.Output;
  EXPECT_NE(write.Output.find(c.DeviceLine), std::string::npos) << write.Output;
  EXPECT_NE(write.Output.find("hexmule done, thank you"), std::string::npos) << write.Output;
  RecordProperty("flashing_time", LineStartingWith(write.Output, "Flashing time"));

  if (c.ReadBack) {
    const std::string readPath = bench.DumpDir() + "/read.hex";
    const FlasherRun read = RunHexmulen({"rd", bench.Port(), readPath}, 60s);
    EXPECT_EQ(read.Status, 0) << read.Output;
    const std::vector<std::uint8_t> readBytes = ReadHexFile(readPath);
    ASSERT_FALSE(readBytes.empty());
    std::vector<std::uint8_t> expected = image;
    expected.resize(std::max(readBytes.size(), image.size()), 0xFF);
    EXPECT_TRUE(readBytes == expected) << "read-back differs from the written image";
  }

  ASSERT_EQ(bench.Stop(), 0);
  const std::vector<std::uint8_t> flash = bench.DumpedFlash();
  ASSERT_GE(flash.size(), image.size());
  EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()))
      << "target differs from the image";
  EXPECT_TRUE(std::all_of(flash.begin() + static_cast<std::ptrdiff_t>(image.size()), flash.end(),
                          [](std::uint8_t byte) { return byte == 0xFF; }));
  // The probing of the identification garbles instructions in the wrong SPI mode on purpose;
  // an instruction refused for timing or a lock would be a firmware fault.
  EXPECT_EQ(bench.DumpedText("refusals.txt").find("refused"), std::string::npos)
      << bench.DumpedText("refusals.txt");
  EXPECT_FALSE(bench.SawModeFault());
}

INSTANTIATE_TEST_SUITE_P(
    Hexmulen, Write,
    testing::Values(WriteCase{"S51_4KiB", "at89s51", "Device   : AT89S51", 4096, false},
                    WriteCase{"S52_8KiB_ThenReadBack", "at89s52", "Device   : AT89S52", 8192, true},
                    WriteCase{"S2051_2KiB_Pages", "at89s2051", "Device   : AT89S2051", 2048, false},
                    // Not a whole number of 64-byte pages: the last page is written short.
                    WriteCase{"S8253_1000Bytes_Pages", "at89s8253", "Device   : AT89S8253", 1000,
                              false}),
    [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.Name); });

TEST(Hexmulen, ResRestartsTheTarget) {
  BenchProcess bench(kFirmware, "at89s52");
  ASSERT_FALSE(bench.Port().empty());
  const FlasherRun reset = RunHexmulen({"res", bench.Port()}, 30s);
  EXPECT_EQ(reset.Status, 0) << reset.Output;
  EXPECT_NE(reset.Output.find("done, thank you"), std::string::npos) << reset.Output;
  ASSERT_EQ(bench.Stop(), 0);
  // Identification leaves the chip held in reset for programming; only the restart lets it run.
  const std::string state = bench.DumpedText("state.txt");
  EXPECT_NE(state.find("reset low"), std::string::npos) << state;
}

// Run after run, in bounded time, and with nothing driven in between.
TEST(Hexmulen, EmptyShieldIsReportedAsNoAnswer) {
  BenchProcess bench(kFirmware, "none");
  ASSERT_FALSE(bench.Port().empty());
  const std::string imagePath = bench.DumpDir() + "/image.hex";
  ASSERT_TRUE(WriteHexFile(imagePath, MakeImage(256, 1)));
  for (int run = 0; run < 2; ++run) {
    const auto start = bench.Clock()->Now();
    const FlasherRun write = RunHexmulen({"wr", bench.Port(), imagePath, "nowait"}, 30s);
    EXPECT_LT(bench.Clock()->Now() - start, 5s);  // simulated time
    EXPECT_EQ(write.Status, 1) << write.Output;
    EXPECT_NE(write.Output.find("Target device did not answer..."), std::string::npos)
        << write.Output;
    EXPECT_EQ(write.Output.find("writing flash"), std::string::npos) << write.Output;
    EXPECT_EQ(qf::test::TargetLinesOnceFloating(bench, 100ms), kFloating);
  }
  EXPECT_EQ(bench.Stop(), 0);
  EXPECT_FALSE(bench.SawModeFault());
}

// JP3 fitted: the firmware runs on from one flasher run to the next (started with nowait, as
// the front end does), and between runs the Uno drives no target line.
TEST(Hexmulen, RunsInARowEachLeaveTheLinesFloating) {
  BenchProcess bench(kFirmware, "at89s52", 120);
  ASSERT_FALSE(bench.Port().empty());
  const std::vector<std::uint8_t> image = MakeImage(512, 9);
  const std::string imagePath = bench.DumpDir() + "/image.hex";
  const std::string readPath = bench.DumpDir() + "/read.hex";
  ASSERT_TRUE(WriteHexFile(imagePath, image));
  const std::vector<std::vector<std::string>> runs = {{"wr", bench.Port(), imagePath, "nowait"},
                                                      {"rd", bench.Port(), readPath, "nowait"},
                                                      {"res", bench.Port(), "nowait"}};
  for (const auto& args : runs) {
    const FlasherRun run = RunHexmulen(args, 60s);
    EXPECT_EQ(run.Status, 0) << args[0] << "\n" << run.Output;
    EXPECT_EQ(qf::test::TargetLinesOnceFloating(bench, 100ms), kFloating) << args[0];
  }
  std::vector<std::uint8_t> readBytes = ReadHexFile(readPath);
  readBytes.resize(image.size());
  EXPECT_TRUE(readBytes == image);
  ASSERT_EQ(bench.Stop(), 0);
  const std::vector<std::uint8_t> flash = bench.DumpedFlash();
  ASSERT_GE(flash.size(), image.size());
  EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
  EXPECT_FALSE(bench.SawModeFault());
}

// vf reads the chip and compares it with the file: equal, or the first differing address,
// each with its exit status; the chip is left as it was. The file has a gap, which is not
// compared.
TEST(Hexmulen, VerifySaysEqualOrNamesTheFirstDifference) {
  BenchProcess bench(kFirmware, "at89s52", 120);
  ASSERT_FALSE(bench.Port().empty());
  const std::vector<std::uint8_t> image = MakeImage(600, 12);
  const std::string imagePath = bench.DumpDir() + "/image.hex";
  ASSERT_TRUE(WriteHexFile(imagePath, image));
  ASSERT_EQ(RunHexmulen({"wr", bench.Port(), imagePath, "nowait"}, 60s).Status, 0);

  // The same bytes from 0x100 on only, two of them changed.
  std::vector<std::uint8_t> part(image.begin() + 0x100, image.end());
  const std::string partPath = bench.DumpDir() + "/part.hex";
  {
    std::ofstream file(partPath);
    file << qf::test::ToIntelHex(0x100, part);
  }
  part[0x123 - 0x100] ^= 0x40;
  part[0x200 - 0x100] ^= 0x01;
  const std::string changedPath = bench.DumpDir() + "/changed.hex";
  {
    std::ofstream file(changedPath);
    file << qf::test::ToIntelHex(0x100, part);
  }
  struct Case {
    std::string Path;
    int Status;
    std::string Line;
  };
  char differs[80];
  std::snprintf(differs, sizeof differs, "differs at 0x0123 (chip %02X, file %02X), 2 of 344 bytes",
                image[0x123], image[0x123] ^ 0x40);
  for (const Case& c :
       {Case{imagePath, 0, "Verify: equal, 600 bytes of "},
        Case{partPath, 0, "Verify: equal, 344 bytes of "}, Case{changedPath, 2, differs}}) {
    // Started right after the write or the verify before: the chip is identified as ever.
    const FlasherRun verify = RunHexmulen({"vf", bench.Port(), c.Path, "nowait"}, 60s);
    EXPECT_EQ(verify.Status, c.Status) << verify.Output;
    EXPECT_NE(verify.Output.find("Device   : AT89S52"), std::string::npos) << verify.Output;
    EXPECT_NE(verify.Output.find(c.Line), std::string::npos) << verify.Output;
    EXPECT_EQ(verify.Output.find("hexmule done") != std::string::npos, c.Status == 0)
        << verify.Output;
    EXPECT_EQ(qf::test::TargetLinesOnceFloating(bench, 100ms), kFloating);
  }
  ASSERT_EQ(bench.Stop(), 0);
  const std::vector<std::uint8_t> flash = bench.DumpedFlash();
  ASSERT_GE(flash.size(), image.size());
  EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
}

// A flasher killed in the middle of a write leaves the chip in programming mode: the firmware
// lets it run after 5 s without a command, and the next run works.
TEST(Hexmulen, ARunKilledInTheMiddleThenANewRunWorks) {
  BenchProcess bench(kFirmware, "at89s52", 120);
  ASSERT_FALSE(bench.Port().empty());
  const std::string bigPath = bench.DumpDir() + "/big.hex";
  ASSERT_TRUE(WriteHexFile(bigPath, MakeImage(8192, 10)));
  {
    qf::test::ChildProcess killed({HEXMULEN, "wr", bench.Port(), bigPath, "nowait"});
    ASSERT_TRUE(killed.WaitForLine("writing flash", 30s)) << killed.Output();
    const qf::test::Deadline bytesUnderWay(bench.Clock(), 2s);
    while (!bytesUnderWay.Passed()) std::this_thread::sleep_for(bytesUnderWay.NextWait());
    killed.Signal(SIGKILL);
    ASSERT_TRUE(killed.WaitExit(10s));
  }
  EXPECT_NE(TargetLines(bench.RequestPins()), kFloating);  // still programming
  // The stream gives up after 3 s without a digit, then 5 s without a command let the chip run.
  EXPECT_EQ(qf::test::TargetLinesOnceFloating(bench, 12s), kFloating);

  const std::vector<std::uint8_t> image = MakeImage(300, 11);
  const std::string imagePath = bench.DumpDir() + "/image.hex";
  ASSERT_TRUE(WriteHexFile(imagePath, image));
  const FlasherRun write = RunHexmulen({"wr", bench.Port(), imagePath, "nowait"}, 60s);
  EXPECT_EQ(write.Status, 0) << write.Output;
  ASSERT_EQ(bench.Stop(), 0);
  const std::vector<std::uint8_t> flash = bench.DumpedFlash();
  ASSERT_GE(flash.size(), 8192u);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
  EXPECT_TRUE(std::all_of(flash.begin() + 300, flash.end(),
                          [](std::uint8_t byte) { return byte == 0xFF; }));
  EXPECT_FALSE(bench.SawModeFault());
}

}  // namespace
