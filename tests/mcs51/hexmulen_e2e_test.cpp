// hexmulen against the MCS51 firmware on the simulated Uno, through the bench's real pty: what
// the flasher writes must end up in the target model byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "tests/support/bench_process.h"
#include "tests/support/child_process.h"
#include "hex_file.h"

namespace {

using namespace std::chrono_literals;
using qf::test::BenchProcess;

const std::string kFirmware = MCS51_FIRMWARE ".elf";

struct FlasherRun {
  int status = -1;
  std::string output;
};

FlasherRun runHexmulen(const std::vector<std::string>& args, std::chrono::seconds timeout) {
  std::vector<std::string> argv{HEXMULEN};
  argv.insert(argv.end(), args.begin(), args.end());
  qf::test::ChildProcess flasher(argv);
  const auto status = flasher.WaitExit(timeout);
  return {status.value_or(-1), flasher.Output()};
}

std::string lineStartingWith(const std::string& text, const std::string& prefix) {
  const std::size_t start = text.find(prefix);
  return start == std::string::npos ? "" : text.substr(start, text.find('\n', start) - start);
}

struct WriteCase {
  const char* name;
  const char* target;
  const char* deviceLine;
  std::size_t imageSize;
  bool readBack;  // also "hexmulen rd" into a file and compare
};

class Write : public testing::TestWithParam<WriteCase> {};

TEST_P(Write, TargetHoldsExactlyTheFile) {
  const WriteCase& c = GetParam();
  BenchProcess bench(kFirmware, c.target, 120);
  ASSERT_FALSE(bench.Port().empty()) << bench.Process().Output();
  const std::vector<std::uint8_t> image = mcs51_test::makeImage(c.imageSize, static_cast<unsigned>(c.imageSize));
  const std::string imagePath = bench.DumpDir() + "/image.hex";
  ASSERT_TRUE(mcs51_test::writeHexFile(imagePath, image));

  const FlasherRun write = runHexmulen({"wr", bench.Port(), imagePath}, 90s);
  EXPECT_EQ(write.status, 0) << write.output;
  EXPECT_NE(write.output.find(c.deviceLine), std::string::npos) << write.output;
  EXPECT_NE(write.output.find("hexmule done, thank you"), std::string::npos) << write.output;
  RecordProperty("flashing_time", lineStartingWith(write.output, "Flashing time"));

  if (c.readBack) {
    const std::string readPath = bench.DumpDir() + "/read.hex";
    const FlasherRun read = runHexmulen({"rd", bench.Port(), readPath}, 60s);
    EXPECT_EQ(read.status, 0) << read.output;
    const auto readBytes = mcs51_test::readHexFile(readPath);
    ASSERT_TRUE(readBytes.has_value());
    std::vector<std::uint8_t> expected = image;
    expected.resize(std::max(readBytes->size(), image.size()), 0xFF);
    EXPECT_TRUE(*readBytes == expected) << "read-back differs from the written image";
  }

  ASSERT_EQ(bench.Stop(), 0);
  const std::vector<std::uint8_t> flash = bench.DumpedFlash();
  ASSERT_GE(flash.size(), image.size());
  EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin())) << "target differs from the image";
  EXPECT_TRUE(std::all_of(flash.begin() + static_cast<std::ptrdiff_t>(image.size()), flash.end(),
                          [](std::uint8_t byte) { return byte == 0xFF; }));
  // The probing of the identification garbles instructions in the wrong SPI mode on purpose;
  // an instruction refused for timing or a lock would be a firmware fault.
  EXPECT_EQ(bench.DumpedText("refusals.txt").find("refused"), std::string::npos) << bench.DumpedText("refusals.txt");
}

INSTANTIATE_TEST_SUITE_P(
    Hexmulen, Write,
    testing::Values(WriteCase{"S51_4KiB", "at89s51", "Device   : AT89S51", 4096, false},
                    WriteCase{"S52_8KiB_ThenReadBack", "at89s52", "Device   : AT89S52", 8192, true},
                    WriteCase{"S2051_2KiB_Pages", "at89s2051", "Device   : AT89S2051", 2048, false},
                    // Not a whole number of 64-byte pages: the last page is written short.
                    WriteCase{"S8253_1000Bytes_Pages", "at89s8253", "Device   : AT89S8253", 1000, false}),
    [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

TEST(Hexmulen, ResRestartsTheTarget) {
  BenchProcess bench(kFirmware, "at89s52");
  ASSERT_FALSE(bench.Port().empty());
  const FlasherRun reset = runHexmulen({"res", bench.Port()}, 30s);
  EXPECT_EQ(reset.status, 0) << reset.output;
  EXPECT_NE(reset.output.find("done, thank you"), std::string::npos) << reset.output;
  ASSERT_EQ(bench.Stop(), 0);
  // Identification leaves the chip held in reset for programming; only the restart lets it run.
  const std::string state = bench.DumpedText("state.txt");
  EXPECT_NE(state.find("reset low"), std::string::npos) << state;
}

TEST(Hexmulen, EmptyShieldIsReportedAsNoAnswer) {
  BenchProcess bench(kFirmware, "none");
  ASSERT_FALSE(bench.Port().empty());
  const std::string imagePath = bench.DumpDir() + "/image.hex";
  ASSERT_TRUE(mcs51_test::writeHexFile(imagePath, mcs51_test::makeImage(256, 1)));
  const FlasherRun write = runHexmulen({"wr", bench.Port(), imagePath}, 30s);
  EXPECT_EQ(write.status, 1) << write.output;
  EXPECT_NE(write.output.find("Target device did not answer..."), std::string::npos) << write.output;
  EXPECT_EQ(write.output.find("writing flash"), std::string::npos) << write.output;
  EXPECT_EQ(bench.Stop(), 0);
}

}  // namespace
