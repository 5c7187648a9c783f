// The bench program: firmware loading, the serial port, restart on open, the SPI paths to the
// target model, and how it ends.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench_process.h"
#include "child_process.h"
#include "serial_client.h"

namespace {

using namespace std::chrono_literals;
using simuno_test::BenchProcess;
using simuno_test::SerialClient;

const std::string kElf = MCS51_FIRMWARE ".elf";
const std::string kHex = MCS51_FIRMWARE ".hex";

class FirmwareFile : public testing::TestWithParam<std::string> {};

TEST_P(FirmwareFile, RunsWithTheModelOnHardwareSpiAndDumpsOnSigterm) {
  BenchProcess bench(GetParam(), "at89s52");
  ASSERT_FALSE(bench.port().empty()) << bench.process().output();
  {
    SerialClient port(bench.port());
    ASSERT_TRUE(port.isOpen());
    port.send("8");
    EXPECT_EQ(port.receive(2, 3s), "52");
  }
  EXPECT_EQ(bench.stop(), 0);
  EXPECT_EQ(bench.dumpedFlash().size(), 8192u);
  EXPECT_NE(bench.process().output().find("speed ratio"), std::string::npos) << bench.process().output();
}

INSTANTIATE_TEST_SUITE_P(Bench, FirmwareFile, testing::Values(kElf, kHex),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return info.param.substr(info.param.size() - 3);
                         });

TEST(Bench, OpeningThePortRestartsTheFirmware) {
  BenchProcess bench(kElf, "at89s52");
  ASSERT_FALSE(bench.port().empty());
  {
    SerialClient port(bench.port());
    port.send("8");
    ASSERT_EQ(port.receive(2, 3s), "52");
    port.send("1");
    ASSERT_EQ(port.receive(1, 3s), "1");
    port.send("30001");  // a two-byte stream, remembered by the running firmware
    ASSERT_EQ(port.receive(4, 3s), "0001");
  }
  SerialClient port(bench.port());
  // Restarted, the firmware has forgotten the end address: the stream stops after one byte
  // and 'B' 'B' are no command.
  port.send("6AABB");
  EXPECT_EQ(port.receive(4, 2s), "AA");
  EXPECT_EQ(bench.stop(), 0);
  const std::vector<std::uint8_t> flash = bench.dumpedFlash();
  ASSERT_EQ(flash.size(), 8192u);
  EXPECT_EQ(flash[0], 0xAA);
  EXPECT_EQ(flash[1], 0xFF);
}

TEST(Bench, BitBangedSpiReachesTheModel) {
  BenchProcess bench(PROBE_FIRMWARE, "at89s52");
  ASSERT_FALSE(bench.port().empty());
  SerialClient port(bench.port());
  port.send("b");
  EXPECT_EQ(port.receive(4, 3s), "6952");  // enable echo, then the S52's signature byte
  EXPECT_EQ(bench.stop(), 0);
  EXPECT_EQ(bench.dumpedText("refusals.txt"), "");
}

TEST(Bench, EndsItselfAtTheTimeLimit) {
  BenchProcess bench(kElf, "at89s51", 1);
  ASSERT_FALSE(bench.port().empty());
  EXPECT_EQ(bench.process().waitExit(10s), 3);
  EXPECT_EQ(bench.dumpedFlash().size(), 4096u);
}

TEST(Bench, RefusesBadCommandLines) {
  const std::vector<std::vector<std::string>> cases = {
      {"--target", "at89s52"},                        // no firmware
      {"--fw", kElf, "--target", "pic16f887a"},       // unknown model (names no chip)
      {"--fw", kElf, "--speed", "fast"},              // not a number
      {"--fw", kElf, "--max-seconds", "0"},           // no time at all
      {"--fw", "/nonexistent.elf", "--target", "none"}};  // cannot load
  for (const auto& args : cases) {
    std::vector<std::string> argv{SIMUNO_BENCH};
    argv.insert(argv.end(), args.begin(), args.end());
    simuno_test::ChildProcess bench(argv);
    const auto status = bench.waitExit(10s);
    ASSERT_TRUE(status.has_value()) << args.back();
    EXPECT_NE(*status, 0) << args.back();
    EXPECT_EQ(bench.output().find("PTY "), std::string::npos) << args.back();
  }
}

}  // namespace
