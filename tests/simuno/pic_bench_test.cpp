// The PIC shield on the bench: a probe firmware bit-bangs ICSP on A1, D2, D4 and D7 and
// answers the device ID it read, so the wiring between the simulated Uno and the PIC model
// is proven in both directions, with the socket empty and with the 13 V supply missing.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/bench_process.h"
#include "tests/support/serial_client.h"

namespace {

using namespace std::chrono_literals;

struct Case {
  const char* Name;
  const char* Target;
  std::vector<std::string> Options;
  const char* Key;  // p: VPP first, d: VDD first
  const char* Answer;
  const char* Refusal;  // "": none
  const char* State;
};

class PicShieldOnBench : public testing::TestWithParam<Case> {};

TEST_P(PicShieldOnBench, ProbeReadsTheDeviceId) {
  const Case& c = GetParam();
  qf::test::BenchProcess bench(PIC_PROBE_FIRMWARE, c.Target, 60, c.Options);
  ASSERT_FALSE(bench.Port().empty()) << bench.Process().Output();
  {
    qf::test::SerialClient port(bench.Port());
    port.Send(c.Key);
    EXPECT_EQ(port.Receive(4, 3s), c.Answer);
  }
  EXPECT_EQ(bench.Stop(), 0);
  const std::string refusals = bench.DumpedText("refusals.txt");
  if (*c.Refusal) {
    EXPECT_NE(refusals.find(c.Refusal), std::string::npos) << refusals;
    // The bench prints them as they happen, too.
    EXPECT_NE(bench.Process().Output().find(std::string("simuno: ") + c.Target + ": cycle "),
              std::string::npos);
  } else {
    EXPECT_EQ(refusals, "");
  }
  EXPECT_NE(bench.DumpedText("state.txt").find(c.State), std::string::npos)
      << bench.DumpedText("state.txt");
}

INSTANTIATE_TEST_SUITE_P(
    Bench, PicShieldOnBench,
    testing::Values(
        Case{"vpp_first", "pic16f628a", {}, "p", "1066", "", "program-mode-entries 1\n"},
        Case{"vdd_first", "pic16f84a", {}, "d", "0562", "", "program-mode-entries 1\n"},
        Case{"order_the_part_refuses",
             "pic16f628a",
             {},
             "d",
             "3FFF",
             "only with VPP first",
             "program-mode-entries 0\n"},
        Case{
            "empty_socket", "pic16f628a", {"--socket", "empty"}, "p", "3FFF", "", "socket empty\n"},
        Case{"no_vpp_supply",
             "pic16f628a",
             {"--vpp", "off"},
             "p",
             "3FFF",
             "ICSPCLK toggled outside program mode (VDD on, MCLR not at VPP)",
             "mclr low\n"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.Name); });

}  // namespace
