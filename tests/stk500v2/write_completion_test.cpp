// Writes that never show done, on an empty socket: MISO then reads high, so RDY/BSY stays
// busy and a value poll never sees the value written. Each must fail the command that
// issued it, or, for a page write the firmware answers before its end, every target command
// after it and LEAVE (the last write of a run is not lost); LEAVE must find nothing left
// over and let every line float.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

#include "shared_bench_suite.h"
#include "stk_frames.h"
#include "tests/support/serial_client.h"

namespace qf::test {
namespace {

using namespace std::chrono_literals;

struct WriteCase {
  const char* Name;
  Bytes Request;  // body
  Bytes Answer;   // body
  Bytes Then{};   // a request after it, if any (body)
  Bytes ThenAnswer{};
  Bytes LeaveAnswer{0x11, 0x00};
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.Name; }

class NeverDone : public SharedBenchSuite<WriteCase, NeverDone> {
 public:
  static constexpr const char* kPart = "none";
};

// ENTER with pollIndex 0 (no echo checked), so programming mode starts without a chip.
const Bytes kEnterUnchecked{0x10, 0xC8, 0x64, 0x19, 0x20, 0x00, 0x53, 0x00, 0xAC, 0x53, 0x00, 0x00};

TEST_P(NeverDone, FailsTheCommandThatIssuedIt) {
  const WriteCase& c = GetParam();
  ASSERT_FALSE(Uno().Port().empty());
  SerialClient port(Uno().Port(), Uno().Bench().Clock());
  ASSERT_TRUE(port.IsOpen());
  port.Send(
      AsText(Concat(Frame(0, {0x02, 0x98, 0x01}), Frame(1, kEnterUnchecked))));  // -B 1, ENTER
  ASSERT_EQ(port.Receive(16, 3s), AsText(Concat(Frame(0, {0x02, 0x00}), Frame(1, {0x10, 0x00}))));
  const Bytes answer = Frame(2, c.Answer);
  port.Send(AsText(Frame(2, c.Request)));
  EXPECT_EQ(port.Receive(answer.size(), 3s), AsText(answer));
  if (!c.Then.empty()) {
    const Bytes thenAnswer = Frame(4, c.ThenAnswer);
    port.Send(AsText(Frame(4, c.Then)));
    EXPECT_EQ(port.Receive(thenAnswer.size(), 3s), AsText(thenAnswer));
  }
  port.Send(AsText(Frame(3, {0x11, 0x01, 0x01})));  // LEAVE
  EXPECT_EQ(port.Receive(8, 3s), AsText(Frame(3, c.LeaveAnswer)));
  const PinStates pins = Uno().Bench().RequestPins();
  for (const char* line : {"D10", "D11", "D12", "D13"}) EXPECT_EQ(pins.at(line), "input") << line;
}

const Bytes kTwoBytes{0x12, 0x34};

INSTANTIATE_TEST_SUITE_P(
    Writes, NeverDone,
    testing::Values(
        // avrdude erases by delay only; RDY/BSY confirms the end after it.
        WriteCase{"EraseByDelay", {0x12, 0x09, 0x00, 0xAC, 0x80, 0x00, 0x00}, {0x12, 0x81}},
        WriteCase{"EraseByPolling", {0x12, 0x09, 0x01, 0xAC, 0x80, 0x00, 0x00}, {0x12, 0x81}},
        WriteCase{"FlashPageByReadyBusy",
                  Concat({0x13, 0x00, 0x02, 0xC1, 0x06, 0x40, 0x4C, 0x20, 0xFF, 0xFF}, kTwoBytes),
                  {0x13, 0x00},
                  {},
                  {},
                  {0x11, 0x81}},
        WriteCase{"FlashPageByValue",
                  Concat({0x13, 0x00, 0x02, 0xA1, 0x06, 0x40, 0x4C, 0x20, 0xFF, 0x00}, kTwoBytes),
                  {0x13, 0x00},
                  {},
                  {},
                  {0x11, 0x81}},
        WriteCase{"FlashPageThenARead",
                  Concat({0x13, 0x00, 0x02, 0xC1, 0x06, 0x40, 0x4C, 0x20, 0xFF, 0xFF}, kTwoBytes),
                  {0x13, 0x00},
                  {0x1B, 0x04, 0x30, 0x00, 0x00, 0x00},
                  {0x1B, 0x81},
                  {0x11, 0x81}},
        WriteCase{"EepromPageByReadyBusy",
                  Concat({0x15, 0x00, 0x02, 0xC1, 0x14, 0xC1, 0xC2, 0xA0, 0xFF, 0xFF}, kTwoBytes),
                  {0x15, 0x00},
                  {},
                  {},
                  {0x11, 0x81}},
        WriteCase{"EepromBytesByValue",
                  Concat({0x15, 0x00, 0x02, 0x84, 0x14, 0xC0, 0x00, 0xA0, 0xFF, 0xFF}, kTwoBytes),
                  {0x15, 0x81}},
        WriteCase{"Fuse", {0x17, 0xAC, 0xA0, 0x00, 0xE2}, {0x17, 0x81, 0x00}},
        WriteCase{"Lock", {0x19, 0xAC, 0xE0, 0x00, 0xFC}, {0x19, 0x81, 0x00}},
        // A part that only gives a delay cannot show a failure: the delay is trusted.
        WriteCase{"FlashPageByDelay",
                  Concat({0x13, 0x00, 0x02, 0x91, 0x06, 0x40, 0x4C, 0x20, 0xFF, 0xFF}, kTwoBytes),
                  {0x13, 0x00}}),
    [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace qf::test
