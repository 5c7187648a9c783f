// The firmware's STK500v2 framing on the bench's serial port, byte by byte: answers to
// malformed requests, and that a good request right after any of them is answered.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "shared_bench_suite.h"
#include "stk_frames.h"
#include "tests/support/serial_client.h"

namespace qf::test {
namespace {

using namespace std::chrono_literals;

struct FramingCase {
  const char* Name;
  Bytes Request;
  Bytes Answer;  // empty: none at all
};

void PrintTo(const FramingCase& c, std::ostream* os) { *os << c.Name; }

class Framing : public SharedBenchSuite<FramingCase, Framing> {
 public:
  static constexpr const char* kPart = "m328p";
};

TEST_P(Framing, AnswersAsTheProtocolSaysThenTakesTheNextGoodRequest) {
  const FramingCase& c = GetParam();
  ASSERT_FALSE(Uno().Port().empty());
  // JP3 fitted: the firmware runs on from the case before; time-outs count simulated time.
  SerialClient port(Uno().Port(), Uno().Bench().Clock());
  ASSERT_TRUE(port.IsOpen());
  port.Send(AsText(c.Request));
  if (c.Answer.empty()) {
    // No answer, and the line stays quiet long enough for the firmware to give up the request.
    EXPECT_EQ(port.Receive(1, 300ms), "");
  } else {
    EXPECT_EQ(port.Receive(c.Answer.size(), 2s),
              AsText(c.Answer));  // extra bytes spoil the next answer
  }
  port.Send(AsText(Frame(0x07, {0x03, 0x98})));  // GET_PARAMETER SCK_DURATION
  EXPECT_EQ(port.Receive(9, 2s), AsText(Frame(0x07, {0x03, 0x00, 0x03})));
}

const Bytes kPage16 = Bytes(16, 0xA5);

INSTANTIATE_TEST_SUITE_P(
    Requests, Framing,
    testing::Values(
        FramingCase{"SignOn", Frame(0x01, {0x01}),
                    Frame(0x01, {0x01, 0x00, 0x08, 'S', 'T', 'K', '5', '0', '0', '_', '2'})},
        FramingCase{"SequenceEchoed", Frame(0xFF, {0x03, 0x91}), Frame(0xFF, {0x03, 0x00, 0x02})},
        FramingCase{"BadChecksum", Frame(0x05, {0x03, 0x98}, 0x40), Frame(0x05, {0xB0, 0xC1})},
        FramingCase{"WrongToken", {0x1B, 0x05, 0x00, 0x02, 0x0F, 0x03, 0x98, 0x8C}, {}},
        FramingCase{"ZeroSize", {0x1B, 0x05, 0x00, 0x00, 0x0E, 0x10}, {}},
        FramingCase{
            "LongerThanAnyRequest", Concat({0x1B, 0x05, 0x01, 0x14, 0x0E}, Bytes(40, 0x13)), {}},
        FramingCase{"CutOffInTheBody", {0x1B, 0x05, 0x00, 0x0A, 0x0E, 0x13, 0x00}, {}},
        FramingCase{"CutOffInTheHeader", {0x1B, 0x05, 0x00}, {}},
        // A stray start byte right before a request must not swallow it.
        FramingCase{"StrayStartByte", Concat({0x1B}, Frame(0x06, {0x03, 0x92})),
                    Frame(0x06, {0x03, 0x00, 0x0A})},
        FramingCase{"UnknownCommand", Frame(0x05, {0x7F}), Frame(0x05, {0x7F, 0xC9})},
        FramingCase{"UnknownParameter", Frame(0x05, {0x03, 0x42}), Frame(0x05, {0x03, 0xC0})},
        FramingCase{"ReadOnlyParameter", Frame(0x05, {0x02, 0x90, 0x07}),
                    Frame(0x05, {0x02, 0xC0})},
        FramingCase{"ParametersMissing", Frame(0x05, {0x06, 0x00, 0x00}),
                    Frame(0x05, {0x06, 0xC0})},
        // READ_SIGNATURE before ENTER_PROGMODE, with the hardware SPI clock chosen: refused,
        // nothing on the lines yet, and no hang waiting for an SPI unit that is off.
        FramingCase{"TargetCommandBeforeEnter",
                    Concat(Concat(Frame(0x05, {0x02, 0x98, 0x01}),
                                  Frame(0x06, {0x1B, 0x04, 0x30, 0x00, 0x00, 0x00})),
                           Frame(0x07, {0x02, 0x98, 0x03})),
                    Concat(Concat(Frame(0x05, {0x02, 0x00}), Frame(0x06, {0x1B, 0xC0})),
                           Frame(0x07, {0x02, 0x00}))},
        // PROGRAM_FLASH announcing 32 bytes and carrying 16.
        FramingCase{"BlockSizeMismatch",
                    Frame(0x05, Concat({0x13, 0x00, 0x20, 0xC1, 0x06, 0x40, 0x4C, 0x20, 0xFF, 0xFF},
                                       kPage16)),
                    Frame(0x05, {0x13, 0xC0})}),
    [](const testing::TestParamInfo<FramingCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace qf::test
