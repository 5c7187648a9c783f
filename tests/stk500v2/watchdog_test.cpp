// A firmware that stops making progress must restart through the watchdog and answer again,
// with no power cycle. A test build of the firmware stalls on command 7E.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "stk_frames.h"
#include "tests/support/bench_process.h"
#include "tests/support/serial_client.h"

namespace {

using namespace std::chrono_literals;
using qf::test::AsText;
using qf::test::Frame;

TEST(Watchdog, AStalledFirmwareRestartsAndAnswersAgain) {
  qf::test::BenchProcess bench(STK500V2_STALL_FIRMWARE, "m328p", 60);
  ASSERT_FALSE(bench.Port().empty());
  qf::test::SerialClient port(bench.Port(), bench.Clock());
  const auto signOnAnswer = [](std::uint8_t sequence) {
    return AsText(Frame(sequence, {0x01, 0x00, 0x08, 'S', 'T', 'K', '5', '0', '0', '_', '2'}));
  };
  port.Send(AsText(Frame(1, {0x01})));
  ASSERT_EQ(port.Receive(17, 2s), signOnAnswer(1));
  port.Send(AsText(Frame(2, {0x7E})));
  EXPECT_EQ(port.Receive(1, 300ms), "");
  // The watchdog bites about 2 s after the last feed; what was sent before is lost with the
  // restart, so sign on again until an answer comes.
  std::string answer;
  std::uint8_t sequence = 3;
  for (int attempt = 0; attempt < 30 && answer.empty(); ++attempt, ++sequence) {
    port.Send(AsText(Frame(sequence, {0x01})));
    answer = port.Receive(17, 500ms);
  }
  EXPECT_EQ(answer, signOnAnswer(static_cast<std::uint8_t>(sequence - 1)));
}

}  // namespace
