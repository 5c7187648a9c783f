// The Uno's own boot loader on the bench: the real avrdude writes our MCS51 firmware through
// it, the boot loader starts what was written, and the flash the bench dumps runs again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>

#include "common/temp_folder.h"
#include "tests/support/bench_process.h"
#include "tests/support/child_process.h"
#include "tests/support/intel_hex.h"
#include "tests/support/serial_client.h"

namespace {

using namespace std::chrono_literals;
using qf::test::BenchProcess;
using qf::test::SerialClient;

const std::string kFirmwareHex =
    std::filesystem::path(MCS51_FIRMWARE).replace_extension(".hex").string();

std::map<std::uint32_t, std::uint8_t> ReadHexFile(const std::string& path) {
  std::ifstream file(path);
  return qf::test::FromIntelHex(
      {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()});
}

void WaitSimulated(const qf::test::SimClock* clock, std::chrono::milliseconds time) {
  const qf::test::Deadline deadline(clock, time);
  while (!deadline.Passed()) {
    std::this_thread::sleep_for(deadline.NextWait());
  }
}

// Opens the port, which restarts the Uno into its boot loader, lets the boot loader time out
// into the application, and asks the MCS51 firmware who is on the shield.
std::string IdentifyAfterBootLoader(const BenchProcess& bench) {
  SerialClient port(bench.Port(), bench.Clock());
  WaitSimulated(bench.Clock(), 2500ms);  // LED flashes and about a second of waiting
  port.Send("8");
  return port.Receive(2, 2s);
}

TEST(BootLoader, AvrdudeWritesTheFirmwareWhichThenRunsAndSurvivesInTheDumpedFlash) {
  const auto image = ReadHexFile(kFirmwareHex);
  ASSERT_FALSE(image.empty());
  BenchProcess bench("", "at89s52", 60, {"--boot-loader"});
  ASSERT_FALSE(bench.Port().empty()) << bench.Process().Output();

  qf::test::ChildProcess avrdude({AVRDUDE, "-c", "arduino", "-p", "m328p", "-b", "115200", "-P",
                                  bench.Port(), "-U", "flash:w:" + kFirmwareHex + ":i"});
  ASSERT_EQ(avrdude.WaitExit(60s), 0) << avrdude.Output();
  EXPECT_NE(avrdude.Output().find(std::to_string(image.size()) + " bytes of flash verified"),
            std::string::npos)
      << avrdude.Output();
  EXPECT_EQ(IdentifyAfterBootLoader(bench), "52");
  ASSERT_EQ(bench.Stop(), 0);

  const std::string dumped = bench.DumpDir() + "/uno-flash.hex";
  const auto flash = ReadHexFile(dumped);
  for (const auto& [address, value] : image) {
    ASSERT_EQ(flash.count(address), 1u) << address;
    ASSERT_EQ(flash.at(address), value) << address;
  }
  EXPECT_EQ(flash.count(0x7E00), 1u);  // the boot loader is part of the Uno's flash

  // As after a power cycle: the application starts at once (JP3 fitted, no boot loader wait).
  const qf::TempFolder folder("uno-flash");
  std::filesystem::copy_file(dumped, folder.File("uno-flash.hex"));
  BenchProcess again(folder.File("uno-flash.hex"), "at89s52");
  ASSERT_FALSE(again.Port().empty()) << again.Process().Output();
  SerialClient port(again.Port(), again.Clock());
  port.Send("8");
  EXPECT_EQ(port.Receive(2, 2s), "52");
  EXPECT_EQ(again.Stop(), 0);
}

// --fw beside --boot-loader fills the application area, reached through the boot loader.
TEST(BootLoader, StartsTheApplicationGivenWithFw) {
  BenchProcess bench(kFirmwareHex, "at89s52", 60, {"--boot-loader"});
  ASSERT_FALSE(bench.Port().empty()) << bench.Process().Output();
  EXPECT_EQ(IdentifyAfterBootLoader(bench), "52");
  EXPECT_EQ(bench.Stop(), 0);
}

}  // namespace
