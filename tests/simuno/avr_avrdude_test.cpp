// The AVR model as Debian's avrdude sees it through our STK500v2 firmware: a chip answers at
// the -B its fuses allow and not faster (figures of the fuse fact sheet, measured on m328p),
// and its high fuse behaves as the chip's.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/bench_process.h"
#include "tests/support/child_process.h"

namespace {

using namespace std::chrono_literals;
using qf::test::BenchProcess;

struct ClockCase {
  const char* Name;
  const char* Fuses;    // --fuses of the bench; "" for a factory-fresh chip
  const char* Option;   // avrdude's -B
  const char* LowFuse;  // what avrdude prints for lfuse; "" where it must fail
  bool LostPhases;      // the model logs SCK phases its clock could not see
};

void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.Name; }

class AvrdudeClock : public testing::TestWithParam<ClockCase> {};

TEST_P(AvrdudeClock, ReadsTheFusesOnlyAtAClockTheChipCanFollow) {
  const ClockCase& c = GetParam();
  std::vector<std::string> extra;
  if (*c.Fuses) extra = {"--fuses", c.Fuses};
  BenchProcess bench(STK500V2_FIRMWARE, "m328p", 60, extra);
  ASSERT_FALSE(bench.Port().empty());
  qf::test::ChildProcess avrdude({AVRDUDE, "-c", "stk500v2", "-b", "115200", "-p", "m328p", "-B",
                                  c.Option, "-P", bench.Port(), "-U", "lfuse:r:-:h"});
  const auto status = avrdude.WaitExit(40s);
  const std::string output = avrdude.Output();
  if (*c.LowFuse) {
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find(std::string("\n") + c.LowFuse + "\n"), std::string::npos) << output;
  } else {
    EXPECT_NE(status, 0) << output;
    EXPECT_NE(output.find("initialization failed"), std::string::npos) << output;
  }
  EXPECT_EQ(bench.Stop(), 0);
  const std::string refusals = bench.DumpedText("refusals.txt");
  // A chip clocked too fast loses SCK phases, and the bench says so; one without a clock
  // sees nothing at all.
  if (c.LostPhases) {
    EXPECT_NE(refusals.find("did not see it"), std::string::npos) << refusals;
  } else {
    EXPECT_EQ(refusals, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    M328p, AvrdudeClock,
    testing::Values(ClockCase{"Factory1MHz_B1", "", "1", "0x62", false},
                    ClockCase{"Crystal16MHz_B1", "l=FF", "1", "0xff", false},
                    // -B is the fastest clock allowed: the firmware enters at 20 us phases
                    // and then takes the clock the fuses give, so these answer too.
                    ClockCase{"Rc128kHz_B10", "l=E3", "10", "0xe3", false},
                    ClockCase{"Rc128kHz_B20", "l=E3", "20", "0xe3", false},
                    ClockCase{"Rc128kHz_B30", "l=E3", "30", "0xe3", false},
                    ClockCase{"Rc16kHz_B100", "l=63", "100", "", true},
                    ClockCase{"Rc16kHz_B250", "l=63", "250", "0x63", false},
                    ClockCase{"ExternalClockWithoutD3_B250", "l=E0", "250", "", false}),
    [](const testing::TestParamInfo<ClockCase>& info) { return std::string(info.param.Name); });

std::string RunAvrdude(const BenchProcess& bench, const std::vector<std::string>& tail,
                       std::optional<int>* status, const std::string& clock = "10") {
  std::vector<std::string> words{AVRDUDE, "-c", "stk500v2", "-b", "115200",    "-p",
                                 "m328p", "-B", clock,      "-P", bench.Port()};
  words.insert(words.end(), tail.begin(), tail.end());
  qf::test::ChildProcess avrdude(words);
  *status = avrdude.WaitExit(40s);
  return avrdude.Output();
}

// avrdude's own verification catches the SPIEN write the chip ignores; RSTDISBL is taken,
// and after the next reset the chip never answers again.
TEST(AvrdudeFuses, SpienStaysAndRstdisblEndsProgramming) {
  BenchProcess bench(STK500V2_FIRMWARE, "m328p", 60);
  ASSERT_FALSE(bench.Port().empty());
  std::optional<int> status;
  std::string output = RunAvrdude(bench, {"-U", "hfuse:w:0xF9:m"}, &status);
  EXPECT_NE(status, 0) << output;
  EXPECT_NE(output.find("device 0xd9 != input 0xf9"), std::string::npos) << output;
  output = RunAvrdude(bench, {"-U", "hfuse:w:0x59:m"}, &status);
  EXPECT_EQ(status, 0) << output;
  output = RunAvrdude(bench, {"-U", "hfuse:r:-:h"}, &status);
  EXPECT_NE(status, 0) << output;
  EXPECT_NE(output.find("initialization failed"), std::string::npos) << output;
  EXPECT_EQ(bench.Stop(), 0);
  EXPECT_EQ(bench.DumpedText("fuses.txt"), "lfuse 62\nhfuse 59\nefuse FF\nlock FF\n");
}

// The new clock counts from the chip's next start: the write verifies at the old clock, the
// next session needs the slower one. 128 kHz with CKDIV8 (16 kHz) is below even the
// firmware's entry clock, so only a slow -B reaches it.
TEST(AvrdudeFuses, AClockFuseTakesEffectInTheNextSession) {
  BenchProcess bench(STK500V2_FIRMWARE, "m328p", 60);
  ASSERT_FALSE(bench.Port().empty());
  std::optional<int> status;
  std::string output = RunAvrdude(bench, {"-U", "lfuse:w:0x63:m"}, &status);
  EXPECT_EQ(status, 0) << output;
  output = RunAvrdude(bench, {"-U", "lfuse:r:-:h"}, &status);
  EXPECT_NE(status, 0) << output;
  output = RunAvrdude(bench, {"-U", "lfuse:r:-:h"}, &status, "250");
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("\n0x63\n"), std::string::npos) << output;
  EXPECT_EQ(bench.Stop(), 0);
}

}  // namespace
