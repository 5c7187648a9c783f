// The AVR model on the running bench: the wire from D3 to the target's XTAL1, driven by the
// probe firmware's Timer2, is the only clock of a chip set to an external clock.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/support/bench_process.h"
#include "tests/support/serial_client.h"

namespace {

using namespace std::chrono_literals;
using qf::test::BenchProcess;
using qf::test::SerialClient;

TEST(AvrBench, AnExternalClockChipAnswersOnlyWhileD3ClocksItsXtal1) {
  BenchProcess bench(PROBE_FIRMWARE, "m328p", 60, {"--fuses", "l=E0"});
  ASSERT_FALSE(bench.Port().empty());
  SerialClient port(bench.Port(), bench.Clock());
  port.Send("a");
  EXPECT_NE(port.Receive(4, 2s), "5395");  // no clock: MISO floats, without pull-up
  port.Send("c1");
  ASSERT_EQ(port.Receive(1, 2s), "c");
  port.Send("a");
  EXPECT_EQ(port.Receive(4, 2s), "5395");  // 1 MHz on XTAL1: the enable echo and the signature
  port.Send("c2");
  ASSERT_EQ(port.Receive(1, 2s), "c");
  port.Send("a");
  EXPECT_EQ(port.Receive(4, 2s), "5395");  // 4 MHz
  port.Send("c0");
  ASSERT_EQ(port.Receive(1, 2s), "c");
  port.Send("a");
  EXPECT_NE(port.Receive(4, 2s), "5395");
  EXPECT_EQ(bench.Stop(), 0);
}

// A factory-fresh chip runs on its own RC oscillator and takes no notice of D3.
TEST(AvrBench, AnRcClockedChipAnswersWithOrWithoutD3) {
  BenchProcess bench(PROBE_FIRMWARE, "m328p", 60);
  ASSERT_FALSE(bench.Port().empty());
  SerialClient port(bench.Port(), bench.Clock());
  port.Send("a");
  EXPECT_EQ(port.Receive(4, 2s), "5395");
  port.Send("c2");
  ASSERT_EQ(port.Receive(1, 2s), "c");
  port.Send("a");
  EXPECT_EQ(port.Receive(4, 2s), "5395");
  EXPECT_EQ(bench.Stop(), 0);
  EXPECT_EQ(bench.DumpedText("refusals.txt"), "");
}

}  // namespace
