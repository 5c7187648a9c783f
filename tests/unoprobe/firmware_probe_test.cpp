// The firmware probe on the bench: each firmware answers its own probe, passes over the other
// firmwares' (sent at their speeds, garbage at its own), keeps its chip as written and lets
// its host tool's next session work at the first try.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "common/serial_port.h"
#include "tests/support/bench_process.h"
#include "tests/support/child_process.h"
#include "tests/support/serial_client.h"
#include "unoprobe/firmware_probe.h"

namespace {

using namespace std::chrono_literals;
using qf::test::BenchProcess;
using qf::test::ChildProcess;

struct FirmwareCase {
  const char* Name;
  const char* Firmware;  // its folder under arduino/, which picks the host tool
  const char* Image;     // the firmware the bench runs
  const char* Target;
  std::size_t ProbeIndex;             // its step in ProbeSteps()
  const char* Identity;               // unoprobe's line
  const char* Program;                // HEX text the host tool writes
  const char* DumpFile;               // the model's memory in the dump
  std::vector<std::uint8_t> Written;  // how that memory starts after the write
};

// The host tool's write of `hex`, then its read into `back`, on `port`.
std::vector<std::string> WriteCommand(const FirmwareCase& c, const std::string& port,
                                      const std::string& hex) {
  const std::string kind = c.Firmware;
  if (kind == "stk500v2")
    return {AVRDUDE, "-q", "-c",    "stk500v2", "-P",
            port,    "-p", "m328p", "-U",       "flash:w:" + hex + ":i"};
  if (kind == "mcs51") return {HEXMULEN, "wr", port, hex, "nowait"};
  return {QUILLPIC, "--erase", "--burn", "-p", port, "-i", hex};
}

std::vector<std::string> ReadCommand(const FirmwareCase& c, const std::string& port,
                                     const std::string& back) {
  const std::string kind = c.Firmware;
  if (kind == "stk500v2")
    return {AVRDUDE, "-q", "-c",    "stk500v2", "-P",
            port,    "-p", "m328p", "-U",       "signature:r:" + back + ":h"};
  if (kind == "mcs51") return {HEXMULEN, "rd", port, back};
  return {QUILLPIC, "-p", port, "-o", back, "--skip-ones"};
}

int RunTool(const std::vector<std::string>& argv, std::string* output) {
  ChildProcess tool(argv);
  const auto status = tool.WaitExit(120s);
  *output = tool.Output();
  return status.value_or(-1);
}

class FirmwareProbe : public testing::TestWithParam<FirmwareCase> {};

TEST_P(FirmwareProbe, OwnAnsweredOthersPassedOverChipKeptNextSessionWorks) {
  const FirmwareCase& c = GetParam();
  BenchProcess bench(c.Image, c.Target, 300);
  ASSERT_FALSE(bench.Port().empty()) << bench.Process().Output();
  const std::string hex = bench.DumpDir() + "/../probe-" + c.Firmware + ".hex";
  {
    std::ofstream file(hex);
    file << c.Program;
  }
  std::string output;
  ASSERT_EQ(RunTool(WriteCommand(c, bench.Port(), hex), &output), 0) << output;

  // The whole probe as the front end runs it: generous waits, the bench may run slow.
  ChildProcess probe({UNOPROBE, "-w", "3000", bench.Port()});
  ASSERT_EQ(probe.WaitExit(60s), 0) << probe.Output();
  EXPECT_EQ(probe.Output(), std::string(c.Identity) + "\n");

  // Each probe alone, the others' twice over: none of them gets an identity out of it.
  const auto steps = qf::probe::ProbeSteps();
  for (int round = 0; round < 2; ++round) {
    for (std::size_t index = 0; index < steps.size(); ++index) {
      if (index == c.ProbeIndex) continue;
      const qf::test::SerialLine line{static_cast<unsigned>(steps[index].Line.Baud),
                                      steps[index].Line.TwoStopBits};
      qf::test::SerialClient client(bench.Port(), bench.Clock(), line);
      ASSERT_TRUE(client.IsOpen());
      client.Send(steps[index].Request);
      const std::string back = client.Receive(256, 300ms);
      for (std::size_t other = 0; other < steps.size(); ++other) {
        EXPECT_FALSE(qf::probe::FindIdentity(other, back)) << "step " << index << " answered";
      }
    }
  }

  // The host tool's next session works at the first try.
  const std::string back = bench.DumpDir() + "/../probe-back-" + c.Firmware;
  EXPECT_EQ(RunTool(ReadCommand(c, bench.Port(), back), &output), 0) << output;
  ASSERT_EQ(bench.Stop(), 0);
  const std::string memory = bench.DumpedText(c.DumpFile);
  ASSERT_GE(memory.size(), c.Written.size());
  EXPECT_EQ(std::vector<std::uint8_t>(
                memory.begin(), memory.begin() + static_cast<std::ptrdiff_t>(c.Written.size())),
            c.Written)
      << "the chip changed";
  std::remove(hex.c_str());
  std::remove(back.c_str());
}

INSTANTIATE_TEST_SUITE_P(Firmwares, FirmwareProbe,
                         testing::Values(FirmwareCase{"Stk500v2",
                                                      "stk500v2",
                                                      STK500V2_FIRMWARE,
                                                      "m328p",
                                                      0,
                                                      "stk500v2 1.0",
                                                      ":02000000FFCF30\n:00000001FF\n",
                                                      "flash.bin",
                                                      {0xFF, 0xCF, 0xFF}},
                                         FirmwareCase{"Mcs51",
                                                      "mcs51",
                                                      MCS51_FIRMWARE,
                                                      "at89s52",
                                                      1,
                                                      "mcs51 1.0",
                                                      ":0200000080FE80\n:00000001FF\n",
                                                      "flash.bin",
                                                      {0x80, 0xFE, 0xFF}},
                                         FirmwareCase{"Pic16f",
                                                      "pic16f",
                                                      PIC16F_FIRMWARE,
                                                      "pic16f628a",
                                                      2,
                                                      "pic16f 1.0",
                                                      ":020000000028D6\n:00000001FF\n",
                                                      "program.bin",
                                                      {0x00, 0x28, 0xFF, 0x3F}}),
                         [](const testing::TestParamInfo<FirmwareCase>& info) {
                           return std::string(info.param.Name);
                         });

}  // namespace
