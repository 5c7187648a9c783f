// Hosts that misbehave on the MCS51 firmware, which keeps running from one host to the next
// (JP3 fitted): each is followed by a clean hexmulen run that must work at the first try, the
// chip must hold what was meant, and no target line may stay driven once nobody programs.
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
#include "tests/support/serial_client.h"

namespace {

using namespace std::chrono_literals;
using qf::test::BenchProcess;
using qf::test::TargetLines;

const std::string kFirmware = MCS51_FIRMWARE;
const char* const kFloating = qf::test::kFloatingTargetLines;

std::vector<std::uint8_t> MakeImage(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes(size);
  for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

std::string WriteHexFile(const BenchProcess& bench, const std::string& name,
                         const std::vector<std::uint8_t>& bytes) {
  const std::string path = bench.DumpDir() + "/" + name;
  std::ofstream(path) << qf::test::ToIntelHex(0, bytes);
  return path;
}

std::vector<std::uint8_t> ReadHexFile(const std::string& path) {
  std::ifstream file(path);
  const auto bytes = qf::test::FromIntelHex(
      {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()});
  std::vector<std::uint8_t> image(bytes.empty() ? 0 : bytes.rbegin()->first + 1, 0xFF);
  for (const auto& [address, value] : bytes) image[address] = value;
  return image;
}

struct FlasherRun {
  int Status = -1;
  std::string Output;
};

FlasherRun RunHexmulen(const std::vector<std::string>& args) {
  std::vector<std::string> argv{HEXMULEN};
  argv.insert(argv.end(), args.begin(), args.end());
  qf::test::ChildProcess flasher(argv);
  const auto status = flasher.WaitExit(90s);
  return {status.value_or(-1), flasher.Output()};
}

void WaitSimulated(const BenchProcess& bench, std::chrono::milliseconds time) {
  const qf::test::Deadline deadline(bench.Clock(), time);
  while (!deadline.Passed()) std::this_thread::sleep_for(deadline.NextWait());
}

std::string HexDigits(const std::vector<std::uint8_t>& bytes) {
  std::string digits;
  for (const std::uint8_t byte : bytes) {
    char text[3];
    std::snprintf(text, sizeof text, "%02X", byte);
    digits += text;
  }
  return digits;
}

enum class Host {
  kKilledWriting,     // hexmulen wr, killed once the data bytes are under way
  kKilledAddressing,  // hexmulen wr, killed between two digits of the end address
  kKilledReading,     // hexmulen rd, killed halfway through the read
  kStrayText,         // modem probes and a terminal's typing on an idle firmware
  kRandomBytes,
  kTooFast,  // a write stream sent in one go, far more than the receive ring holds
};

struct HostileCase {
  const char* Name;
  Host Kind;
  int Signal = 0;
  std::chrono::milliseconds NextHostAfter{0};
};

class HostileHost : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileHost, NextRunWorksAndTheChipHoldsWhatWasMeant) {
  const HostileCase& c = GetParam();
  BenchProcess bench(kFirmware, "at89s52", 150);
  ASSERT_FALSE(bench.Port().empty()) << bench.Process().Output();
  const std::vector<std::uint8_t> first = MakeImage(300, 1);
  const std::vector<std::uint8_t> second = MakeImage(256, 2);
  const std::string firstPath = WriteHexFile(bench, "first.hex", first);
  const std::string secondPath = WriteHexFile(bench, "second.hex", second);
  const std::string readPath = bench.DumpDir() + "/read.hex";

  const bool chipWrittenBefore = c.Kind != Host::kKilledWriting &&
                                 c.Kind != Host::kKilledAddressing && c.Kind != Host::kTooFast;
  if (chipWrittenBefore) {
    const FlasherRun write = RunHexmulen({"wr", bench.Port(), firstPath, "nowait"});
    ASSERT_EQ(write.Status, 0) << write.Output;
  }

  // What the chip must hold in the end, and the clean run that follows the hostile host.
  std::vector<std::uint8_t> meant = second;
  std::vector<std::string> cleanRun = {"wr", bench.Port(), secondPath, "nowait"};
  std::vector<std::uint8_t> tooFastData;
  switch (c.Kind) {
    case Host::kKilledWriting:
    case Host::kKilledAddressing:
    case Host::kKilledReading: {
      const std::string bigPath = WriteHexFile(bench, "big.hex", MakeImage(8192, 3));
      const bool writing = c.Kind != Host::kKilledReading;
      qf::test::ChildProcess killed(
          writing ? std::vector<std::string>{HEXMULEN, "wr", bench.Port(), bigPath, "nowait"}
                  : std::vector<std::string>{HEXMULEN, "rd", bench.Port(), readPath, "nowait"});
      ASSERT_TRUE(killed.WaitForLine(writing ? "writing flash" : "read 4096 of", 30s))
          << killed.Output();
      // "writing flash" comes right before the end address: '3', 83 ms, then a digit every
      // 150 ms. 300 ms in, the second digit is in and the third is due; the erase and the end
      // address are over after about 1 s.
      if (writing) WaitSimulated(bench, c.Kind == Host::kKilledAddressing ? 300ms : 2s);
      killed.Signal(c.Signal);
      ASSERT_TRUE(killed.WaitExit(10s));
      break;
    }
    case Host::kStrayText:
    case Host::kRandomBytes: {
      qf::test::SerialClient port(bench.Port(), bench.Clock());
      ASSERT_TRUE(port.IsOpen());
      if (c.Kind == Host::kStrayText) {
        for (const char* line : {"AT\r", "ATE0 V1\r", "ATZ\r", "AT&F E0 V1 S0=0\r", "1\r", "1",
                                 "18\r\n", "hello 1 3 6 8\r\n"}) {
          port.Send(line);
          port.Receive(200, 300ms);
        }
      } else {
        const std::vector<std::uint8_t> noise = MakeImage(4000, 4);
        for (std::size_t at = 0; at < noise.size(); at += 100) {
          port.Send(std::string(noise.begin() + static_cast<std::ptrdiff_t>(at),
                                noise.begin() + static_cast<std::ptrdiff_t>(at + 100)));
          port.Receive(100000, 20ms);
        }
      }
      // Whatever the noise started ends within the firmware's own time-outs, and then no
      // target line is driven.
      port.Receive(100000, 9s);
      EXPECT_EQ(TargetLines(bench.RequestPins()), kFloating);
      meant = first;
      cleanRun = {"rd", bench.Port(), readPath, "nowait"};
      break;
    }
    case Host::kTooFast: {
      qf::test::SerialClient port(bench.Port(), bench.Clock());
      ASSERT_TRUE(port.IsOpen());
      port.Send("8");
      ASSERT_EQ(port.Receive(2, 2s), "52");
      port.Receive(1, 600ms);  // as the flasher, some time between identifying and erasing
      tooFastData = MakeImage(1024, 5);
      const std::string digits = HexDigits(tooFastData);
      port.Send("1303FF6" + digits);
      const std::string echo = port.Receive(1 + 4 + digits.size(), 8s);
      // The host sees that the stream did not go through: the echo comes up short.
      EXPECT_LT(echo.size(), 1 + 4 + digits.size());
      cleanRun = {"rd", bench.Port(), readPath, "nowait"};
      break;
    }
  }
  if (c.NextHostAfter.count() > 0) WaitSimulated(bench, c.NextHostAfter);

  const FlasherRun clean = RunHexmulen(cleanRun);
  EXPECT_EQ(clean.Status, 0) << clean.Output;
  EXPECT_EQ(qf::test::TargetLinesOnceFloating(bench, 100ms), kFloating);
  ASSERT_EQ(bench.Stop(), 0);
  EXPECT_EQ(TargetLines(bench.LastPins()), kFloating);
  EXPECT_FALSE(bench.SawModeFault());

  const std::vector<std::uint8_t> flash = bench.DumpedFlash();
  ASSERT_EQ(flash.size(), 8192u);
  if (c.Kind == Host::kTooFast) {
    // Never a shifted byte: each is the one the stream meant for its address, or still erased.
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < flash.size(); ++i) {
      if (flash[i] != 0xFF && (i >= tooFastData.size() || flash[i] != tooFastData[i])) ++wrong;
    }
    EXPECT_EQ(wrong, 0u);
    return;
  }
  EXPECT_TRUE(std::equal(meant.begin(), meant.end(), flash.begin()))
      << "the chip does not hold what was meant";
  EXPECT_TRUE(std::all_of(flash.begin() + static_cast<std::ptrdiff_t>(meant.size()), flash.end(),
                          [](std::uint8_t byte) { return byte == 0xFF; }));
  if (cleanRun[0] == "rd") {
    std::vector<std::uint8_t> read = ReadHexFile(readPath);
    read.resize(meant.size());
    EXPECT_TRUE(read == meant) << "the clean read differs from the chip";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Mcs51, HostileHost,
    testing::Values(
        HostileCase{"KilledWriting_SIGKILL_AtOnce", Host::kKilledWriting, SIGKILL},
        HostileCase{"KilledWriting_SIGKILL_After200ms", Host::kKilledWriting, SIGKILL, 200ms},
        HostileCase{"KilledWriting_SIGTERM_AtOnce", Host::kKilledWriting, SIGTERM},
        HostileCase{"KilledWriting_SIGTERM_After200ms", Host::kKilledWriting, SIGTERM, 200ms},
        HostileCase{"KilledWriting_SIGINT_AtOnce", Host::kKilledWriting, SIGINT},
        HostileCase{"KilledWriting_SIGINT_After200ms", Host::kKilledWriting, SIGINT, 200ms},
        HostileCase{"KilledAddressing_SIGKILL_AtOnce", Host::kKilledAddressing, SIGKILL},
        HostileCase{"KilledAddressing_SIGKILL_After200ms", Host::kKilledAddressing, SIGKILL, 200ms},
        HostileCase{"KilledAddressing_SIGTERM_AtOnce", Host::kKilledAddressing, SIGTERM},
        HostileCase{"KilledReading_SIGKILL_AtOnce", Host::kKilledReading, SIGKILL},
        HostileCase{"KilledReading_SIGKILL_After200ms", Host::kKilledReading, SIGKILL, 200ms},
        HostileCase{"KilledReading_SIGTERM_AtOnce", Host::kKilledReading, SIGTERM},
        HostileCase{"KilledReading_SIGTERM_After200ms", Host::kKilledReading, SIGTERM, 200ms},
        HostileCase{"KilledReading_SIGINT_AtOnce", Host::kKilledReading, SIGINT},
        HostileCase{"KilledReading_SIGINT_After200ms", Host::kKilledReading, SIGINT, 200ms},
        HostileCase{"StrayTextOverAWrittenChip", Host::kStrayText},
        HostileCase{"RandomBytesOverAWrittenChip", Host::kRandomBytes},
        HostileCase{"StreamTooFastForTheAdapter", Host::kTooFast}),
    [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.Name); });

}  // namespace
