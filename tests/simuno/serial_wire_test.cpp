// The bench's serial line, bit by bit: what a receiver makes of a sender's frames at its own
// speed and format.
#include "simuno/serial_wire.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace simuno {
namespace {

constexpr double kClock = 16e6;

FrameFormat Frame(double baud, int stopBits = 1, bool parity = false, bool odd = false) {
  FrameFormat format;
  format.BitCycles = kClock / baud;
  format.StopBits = stopBits;
  format.Parity = parity;
  format.OddParity = odd;
  return format;
}

// The Uno's 115200 (U2X, UBRR 16): 136 cycles a bit, 2.1 % fast.
const FrameFormat kUno8N1 = [] {
  FrameFormat format;
  format.BitCycles = 136;
  return format;
}();

struct Heard {
  std::vector<ReceivedChar> Chars;
  std::string Text() const {
    std::string text;
    for (const ReceivedChar& c : Chars) text += static_cast<char>(c.Byte);
    return text;
  }
  bool AnyError() const {
    for (const ReceivedChar& c : Chars) {
      if (c.FramingError || c.ParityError) return true;
    }
    return false;
  }
};

// Sends text back to back from cycle 0 and takes in all the receiver hears.
Heard Pass(const std::string& text, const FrameFormat& sender, const FrameFormat& receiver) {
  SerialWire wire;
  for (const char c : text) wire.Send(static_cast<std::uint8_t>(c), 0, sender);
  Heard heard;
  while (const auto c = wire.Receive(wire.FreeAt() + 100 * receiver.BitCycles, receiver))
    heard.Chars.push_back(*c);
  return heard;
}

std::string AllBytes() {
  std::string text;
  for (int i = 0; i < 256; ++i) text += static_cast<char>(i);
  return text;
}

TEST(SerialWire, FramesFollowEachOtherAtTheSendersFrameLength) {
  struct Case {
    int StopBits;
    double FrameBits;
  };
  for (const Case c : {Case{1, 10}, Case{2, 11}}) {
    FrameFormat sender = kUno8N1;
    sender.StopBits = c.StopBits;
    SerialWire wire;
    for (const char byte : std::string("ab"))
      wire.Send(static_cast<std::uint8_t>(byte), 1000, sender);
    EXPECT_DOUBLE_EQ(wire.FreeAt(), 1000 + 2 * c.FrameBits * 136);
    // Each is had in the middle of its (first) stop bit, and not before.
    const double first = 1000 + 9.5 * 136;
    ASSERT_EQ(wire.NextAt(kUno8N1), first);
    EXPECT_FALSE(wire.Receive(first - 1, kUno8N1));
    const auto a = wire.Receive(first, kUno8N1);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Byte, 'a');
    const auto b = wire.Receive(1e9, kUno8N1);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Byte, 'b');
    EXPECT_DOUBLE_EQ(b->At, first + c.FrameBits * 136) << c.StopBits;
    EXPECT_FALSE(wire.NextAt(kUno8N1));
  }
}

// Every byte value passes, back to back, between receivers and senders that agree closely
// enough; one stop bit more or less on either side does not matter (only the first is
// checked).
TEST(SerialWire, MatchingEndsPassEveryByte) {
  const std::string all = AllBytes();
  struct Case {
    const char* Name;
    FrameFormat Sender;
    FrameFormat Receiver;
  };
  FrameFormat uno8N2 = kUno8N1;
  uno8N2.StopBits = 2;
  for (const Case& c :
       {Case{"exact", kUno8N1, kUno8N1}, Case{"host 115200 to the Uno", Frame(115200), kUno8N1},
        Case{"the Uno to host 115200", kUno8N1, Frame(115200)},
        Case{"8N2 to 8N1", uno8N2, Frame(115200)}, Case{"8N1 to 8N2", Frame(115200), uno8N2},
        Case{"19200 UBRR 51", Frame(16e6 / 832), Frame(19200)},
        Case{"even parity", Frame(9600, 1, true), Frame(9600, 1, true)}}) {
    const Heard heard = Pass(all, c.Sender, c.Receiver);
    EXPECT_EQ(heard.Text(), all) << c.Name;
    EXPECT_FALSE(heard.AnyError()) << c.Name;
  }
}

// Ends at different speeds hear garbage, as on the board: no character comes through as
// sent, and the receiver sees framing errors.
TEST(SerialWire, EndsAtDifferentSpeedsHearGarbage) {
  struct Case {
    const char* Name;
    FrameFormat Sender;
    FrameFormat Receiver;
  };
  for (const Case& c : {Case{"host 9600 to the Uno", Frame(9600), kUno8N1},
                        Case{"the Uno to host 9600", kUno8N1, Frame(9600)},
                        Case{"the Uno to host 57600", kUno8N1, Frame(57600)},
                        Case{"host 230400 to the Uno", Frame(230400), kUno8N1},
                        Case{"19200 firmware to host 115200", Frame(19200), Frame(115200)}}) {
    const std::string sent = "52 OK\r\nPROGRAM_PIC_VERSION";
    const Heard heard = Pass(sent, c.Sender, c.Receiver);
    EXPECT_NE(heard.Text(), sent) << c.Name;
    EXPECT_EQ(heard.Text().find("52"), std::string::npos) << c.Name;
    EXPECT_TRUE(heard.AnyError()) << c.Name;
  }
}

TEST(SerialWire, ParityIsCheckedAsTheReceiverSetsIt) {
  const Heard odd = Pass("abc", Frame(9600, 1, true, false), Frame(9600, 1, true, true));
  ASSERT_EQ(odd.Chars.size(), 3u);
  for (const ReceivedChar& c : odd.Chars) EXPECT_TRUE(c.ParityError);
  // A receiver without parity takes the parity bit for the stop bit: a 0 there is a framing error.
  const Heard none = Pass(std::string(1, '\x03'), Frame(9600, 1, true), Frame(9600));
  ASSERT_EQ(none.Chars.size(), 1u);
  EXPECT_TRUE(none.Chars[0].FramingError);
}

// A sender with no speed set (B0) sends nothing, and a receiver without one hears nothing.
TEST(SerialWire, NoSpeedCarriesNothing) {
  EXPECT_TRUE(Pass("abc", FrameFormat{}, kUno8N1).Chars.empty());
  SerialWire wire;
  wire.Send('a', 0, kUno8N1);
  EXPECT_FALSE(wire.Receive(1e6, FrameFormat{}));
  EXPECT_FALSE(wire.Receive(2e6, kUno8N1));  // what passed unheard is gone
}

}  // namespace
}  // namespace simuno
