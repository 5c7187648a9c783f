// The bench program: firmware loading, the serial port, restart on open, the SPI paths to the
// target model, and how it ends.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/bench_process.h"
#include "tests/support/child_process.h"
#include "tests/support/serial_client.h"

namespace {

using namespace std::chrono_literals;
using qf::test::BenchProcess;
using qf::test::SerialClient;

const std::string kElf = MCS51_FIRMWARE ".elf";
const std::string kHex = MCS51_FIRMWARE ".hex";

class FirmwareFile : public testing::TestWithParam<std::string> {};

TEST_P(FirmwareFile, RunsWithTheModelOnHardwareSpiAndDumpsOnSigterm) {
  BenchProcess bench(GetParam(), "at89s52");
  ASSERT_FALSE(bench.Port().empty()) << bench.Process().Output();
  {
    SerialClient port(bench.Port());
    ASSERT_TRUE(port.IsOpen());
    port.Send("8");
    EXPECT_EQ(port.Receive(2, 3s), "52");
  }
  EXPECT_EQ(bench.Stop(), 0);
  EXPECT_EQ(bench.DumpedFlash().size(), 8192u);
  EXPECT_NE(bench.Process().Output().find("speed ratio"), std::string::npos) << bench.Process().Output();
}

INSTANTIATE_TEST_SUITE_P(Bench, FirmwareFile, testing::Values(kElf, kHex),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return info.param.substr(info.param.size() - 3);
                         });

TEST(Bench, OpeningThePortRestartsTheFirmware) {
  BenchProcess bench(kElf, "at89s52");
  ASSERT_FALSE(bench.Port().empty());
  {
    SerialClient port(bench.Port());
    port.Send("8");
    ASSERT_EQ(port.Receive(2, 3s), "52");
    port.Send("1");
    ASSERT_EQ(port.Receive(1, 3s), "1");
    port.Send("30001");  // a two-byte stream, remembered by the running firmware
    ASSERT_EQ(port.Receive(4, 3s), "0001");
  }
  SerialClient port(bench.Port());
  // Restarted, the firmware has forgotten the end address: the stream stops after one byte
  // and 'B' 'B' are no command.
  port.Send("6AABB");
  EXPECT_EQ(port.Receive(4, 2s), "AA");
  EXPECT_EQ(bench.Stop(), 0);
  const std::vector<std::uint8_t> flash = bench.DumpedFlash();
  ASSERT_EQ(flash.size(), 8192u);
  EXPECT_EQ(flash[0], 0xAA);
  EXPECT_EQ(flash[1], 0xFF);
}

TEST(Bench, BitBangedSpiReachesTheModel) {
  BenchProcess bench(PROBE_FIRMWARE, "at89s52");
  ASSERT_FALSE(bench.Port().empty());
  SerialClient port(bench.Port());
  port.Send("b");
  EXPECT_EQ(port.Receive(4, 3s), "6952");  // enable echo, then the S52's signature byte
  EXPECT_EQ(bench.Stop(), 0);
  EXPECT_EQ(bench.DumpedText("refusals.txt"), "");
}

TEST(Bench, EndsItselfAtTheTimeLimit) {
  BenchProcess bench(kElf, "at89s51", 1);
  ASSERT_FALSE(bench.Port().empty());
  EXPECT_EQ(bench.Process().WaitExit(10s), 3);
  EXPECT_EQ(bench.DumpedFlash().size(), 4096u);
}

TEST(Bench, RefusesBadCommandLines) {
  const std::vector<std::vector<std::string>> cases = {
      {"--target", "at89s52"},                        // no firmware
      {"--fw", kElf, "--target", "pic16f628"},        // unknown model
      {"--fw", kElf, "--speed", "fast"},              // not a number
      {"--fw", kElf, "--max-seconds", "0"},           // no time at all
      {"--fw", "/nonexistent.elf", "--target", "none"}};  // cannot load
  for (const auto& args : cases) {
    std::vector<std::string> argv{SIMUNO_BENCH};
    argv.insert(argv.end(), args.begin(), args.end());
    qf::test::ChildProcess bench(argv);
    const auto status = bench.WaitExit(10s);
    ASSERT_TRUE(status.has_value()) << args.back();
    EXPECT_NE(*status, 0) << args.back();
    EXPECT_EQ(bench.Output().find("PTY "), std::string::npos) << args.back();
  }
}

}  // namespace
