// The firmware's STK500v2 framing on the bench's serial port, byte by byte: answers to
// malformed requests, and that a good request right after any of them is answered.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/serial_client.h"
#include "stk_bench.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

Bytes frame(std::uint8_t sequence, const Bytes& body, std::uint8_t checksumError = 0) {
  Bytes bytes{0x1B, sequence, static_cast<std::uint8_t>(body.size() >> 8), static_cast<std::uint8_t>(body.size()), 0x0E};
  bytes.insert(bytes.end(), body.begin(), body.end());
  std::uint8_t sum = 0;
  for (std::uint8_t byte : bytes) sum ^= byte;
  bytes.push_back(sum ^ checksumError);
  return bytes;
}

std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct FramingCase {
  const char* name;
  Bytes request;
  Bytes answer;  // empty: none at all
};

void PrintTo(const FramingCase& c, std::ostream* os) { *os << c.name; }

class Framing : public testing::TestWithParam<FramingCase> {
 protected:
  static void SetUpTestSuite() { uno_ = new qf::test::StkBench("m328p", 60); }
  static void TearDownTestSuite() {
    delete uno_;
    uno_ = nullptr;
  }
  static qf::test::StkBench* uno_;
};

qf::test::StkBench* Framing::uno_ = nullptr;

TEST_P(Framing, AnswersAsTheProtocolSaysThenTakesTheNextGoodRequest) {
  const FramingCase& c = GetParam();
  ASSERT_FALSE(uno_->Port().empty());
  qf::test::SerialClient port(uno_->Port());  // opening restarts the firmware
  ASSERT_TRUE(port.IsOpen());
  port.Send(text(c.request));
  if (c.answer.empty()) {
    // No answer, and the line stays quiet long enough for the firmware to give up the request.
    EXPECT_EQ(port.Receive(1, 300ms), "");
  } else {
    EXPECT_EQ(port.Receive(c.answer.size(), 2s), text(c.answer));  // extra bytes spoil the next answer
  }
  port.Send(text(frame(0x07, {0x03, 0x98})));  // GET_PARAMETER SCK_DURATION
  EXPECT_EQ(port.Receive(9, 2s), text(frame(0x07, {0x03, 0x00, 0x03})));
}

const Bytes kPage16 = Bytes(16, 0xA5);

INSTANTIATE_TEST_SUITE_P(
    Requests, Framing,
    testing::Values(
        FramingCase{"SignOn", frame(0x01, {0x01}),
                    frame(0x01, {0x01, 0x00, 0x08, 'S', 'T', 'K', '5', '0', '0', '_', '2'})},
        FramingCase{"SequenceEchoed", frame(0xFF, {0x03, 0x91}), frame(0xFF, {0x03, 0x00, 0x02})},
        FramingCase{"BadChecksum", frame(0x05, {0x03, 0x98}, 0x40), frame(0x05, {0xB0, 0xC1})},
        FramingCase{"WrongToken", {0x1B, 0x05, 0x00, 0x02, 0x0F, 0x03, 0x98, 0x8C}, {}},
        FramingCase{"ZeroSize", {0x1B, 0x05, 0x00, 0x00, 0x0E, 0x10}, {}},
        FramingCase{"LongerThanAnyRequest", concat({0x1B, 0x05, 0x01, 0x14, 0x0E}, Bytes(40, 0x13)), {}},
        FramingCase{"CutOffInTheBody", {0x1B, 0x05, 0x00, 0x0A, 0x0E, 0x13, 0x00}, {}},
        FramingCase{"CutOffInTheHeader", {0x1B, 0x05, 0x00}, {}},
        // A stray start byte right before a request must not swallow it.
        FramingCase{"StrayStartByte", concat({0x1B}, frame(0x06, {0x03, 0x92})), frame(0x06, {0x03, 0x00, 0x0A})},
        FramingCase{"UnknownCommand", frame(0x05, {0x7F}), frame(0x05, {0x7F, 0xC9})},
        FramingCase{"UnknownParameter", frame(0x05, {0x03, 0x42}), frame(0x05, {0x03, 0xC0})},
        FramingCase{"ReadOnlyParameter", frame(0x05, {0x02, 0x90, 0x07}), frame(0x05, {0x02, 0xC0})},
        FramingCase{"ParametersMissing", frame(0x05, {0x06, 0x00, 0x00}), frame(0x05, {0x06, 0xC0})},
        // READ_SIGNATURE before ENTER_PROGMODE, with the hardware SPI clock chosen: nothing on
        // the lines yet, and no hang waiting for an SPI unit that is off.
        FramingCase{"TargetCommandBeforeEnter",
                    concat(concat(frame(0x05, {0x02, 0x98, 0x01}), frame(0x06, {0x1B, 0x04, 0x30, 0x00, 0x00, 0x00})),
                           frame(0x07, {0x02, 0x98, 0x03})),
                    concat(concat(frame(0x05, {0x02, 0x00}), frame(0x06, {0x1B, 0x00, 0xFF, 0x00})),
                           frame(0x07, {0x02, 0x00}))},
        // PROGRAM_FLASH announcing 32 bytes and carrying 16.
        FramingCase{"BlockSizeMismatch", frame(0x05, concat({0x13, 0x00, 0x20, 0xC1, 0x06, 0x40, 0x4C, 0x20, 0xFF, 0xFF}, kPage16)),
                    frame(0x05, {0x13, 0xC0})}),
    [](const testing::TestParamInfo<FramingCase>& info) { return std::string(info.param.name); });

}  // namespace
