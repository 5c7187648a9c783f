/*
 * Runs AdapterLink's exchanges over a scripted link with a virtual clock, so pauses of many
 * milliseconds are checked exactly and cost no real time. A responder plays the adapter: it is
 * handed each byte sent and queues the answer, so it has to be set before the call under test. The
 * link also keeps every sent byte with its time, from which the tests check command order and
 * gaps. Failed exchanges are expected to surface as AdapterError with an exact text.
 */
#include "adapter_link.hpp"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "device_table.hpp"
#include "hex_text.hpp"
#include "scripted_link.hpp"

namespace hexmulen {
namespace {

using std::chrono::milliseconds;
using testing::EchoEverything;
using testing::ScriptedLink;

// Rounds down to whole milliseconds, so a few late wake-ups of 100 us do not show: 166.2 ms counts
// as 166.
milliseconds Ms(Link::Clock::duration d) {
  return std::chrono::duration_cast<milliseconds>(d);
}

TEST(PagePause, ByDeviceCodeAndAddress) {
  // Holds multiples of 64, multiples of 32 only (0x0020, 0x0060, 0xFFE0) and addresses on neither
  // boundary, so the two page sizes give different sets.
  const std::vector<std::uint16_t> addresses{0x0000, 0x0001, 0x001F, 0x0020, 0x0040, 0x0060, 0x0080, 0xFFC0, 0xFFE0};
  struct Case {
    std::uint8_t code;
    std::set<std::uint16_t> paused;
  };
  const std::set<std::uint16_t> every32{0x0000, 0x0020, 0x0040, 0x0060, 0x0080, 0xFFC0, 0xFFE0};
  const std::set<std::uint16_t> every64{0x0000, 0x0040, 0x0080, 0xFFC0};
  // Codes 49 and 50 sit on either side of the change from a pause every 32 bytes to none, 70 and
  // 71 on either side of the change from none to every 64. Code 0, the result for an unreadable
  // answer, pauses every 32.
  for (const Case& c : {Case{23, every32}, Case{43, every32}, Case{51, {}}, Case{52, {}}, Case{69, {}},
                        Case{73, every64}, Case{0, every32}, Case{49, every32}, Case{50, {}},
                        Case{70, {}}, Case{71, every64}, Case{99, every64}}) {
    std::set<std::uint16_t> paused;
    for (auto a : addresses) {
      if (NeedsPagePause(c.code, a)) paused.insert(a);
    }
    EXPECT_EQ(paused, c.paused) << "code " << int(c.code);
  }
}

TEST(Identify, AnswerCharactersGiveDeviceCode) {
  struct Case {
    std::string answer;
    int code;
  };
  // Two characters that are not both digits give 0, while fewer than two give kNoAnswer; the two
  // results must stay distinct.
  for (const Case& c : {Case{"52", 52}, Case{"73", 73}, Case{"23", 23}, Case{"1A", 0}, Case{"5", kNoAnswer},
                        Case{"", kNoAnswer}, Case{"5A", 0}}) {
    ScriptedLink link;
    link.responder = [&](std::uint8_t byte, ScriptedLink& l) {
      if (byte == '8') l.Queue(c.answer);
    };
    AdapterLink adapter(link);
    EXPECT_EQ(adapter.IdentifyTarget(), c.code) << "answer \"" << c.answer << "\"";
    EXPECT_EQ(link.SentText(), "8");
  }
}

TEST(Identify, SilentAdapterCostsAboutASecond) {
  ScriptedLink link;
  AdapterLink adapter(link);
  const auto start = link.now;
  EXPECT_EQ(adapter.IdentifyTarget(), kNoAnswer);
  // 1083 ms in all: the pause before the command and two waits of 500 ms.
  EXPECT_EQ(Ms(link.now - start), milliseconds(83 + 500 + 500));
}

TEST(Reset, PausesAroundTheCommand) {
  ScriptedLink link;
  AdapterLink adapter(link);
  const auto start = link.now;
  adapter.ResetTarget();
  ASSERT_EQ(link.SentText(), "4");
  // The 83 ms come before the command goes out, the 2 ms after it.
  EXPECT_EQ(Ms(link.sent[0].at - start), milliseconds(83));
  EXPECT_EQ(Ms(link.now - link.sent[0].at), milliseconds(2));
}

TEST(Drain, EachDiscardedByteCosts200ms) {
  ScriptedLink link;
  link.Queue("abc");
  AdapterLink adapter(link);
  const auto start = link.now;
  adapter.DrainInput();
  EXPECT_EQ(link.Pending(), 0u);
  EXPECT_EQ(Ms(link.now - start), milliseconds(600));
}

TEST(Drain, GivesUpOnAnAdapterThatKeepsSending) {
  ScriptedLink link;
  // At 200 ms a byte, emptying this queue would take 200 s; the drain has to give up before that.
  link.Queue(std::string(1000, 'x'));
  AdapterLink adapter(link);
  EXPECT_THROW(adapter.DrainInput(), AdapterError);
}

// The adapter's only flow control is the pauses: however late a sleep wakes up, its pause is
// not shorter than asked, and no later pause is cut short to make up for it.
TEST(Pause, NoPauseIsShortenedAfterALateWakeUp) {
  using std::chrono::microseconds;
  struct Case {
    const char* name;
    std::deque<microseconds> latencies;  // of the sleeps in order
  };
  // With pauses planned on a fixed schedule, a wake-up 1.5 ms late would leave 0.5 ms for the next
  // pause, and one 30 ms late would swallow several. These cases would show either.
  const Case cases[] = {
      {"OnTime", {}},
      {"OneLateWakeUp", {microseconds(0), microseconds(1500), microseconds(0), microseconds(0)}},
      {"LateByMoreThanAPause", {microseconds(0), microseconds(30000), microseconds(0), microseconds(0)}},
      {"LateEveryTime", {microseconds(300), microseconds(300), microseconds(300), microseconds(300)}},
  };
  for (const Case& c : cases) {
    ScriptedLink link;
    link.wakeLatencies = c.latencies;
    AdapterLink adapter(link);
    for (std::size_t i = 0; i < 4; ++i) {
      const auto before = link.now;
      adapter.Pause(milliseconds(2));
      const microseconds late = i < c.latencies.size() ? c.latencies[i] : microseconds(0);
      // Compares exactly, so a pause that is too long fails as well. In OneLateWakeUp the second
      // pause takes 3.5 ms and the third is back to 2 ms.
      EXPECT_EQ(link.now - before, milliseconds(2) + late) << c.name << ", pause " << i;
    }
  }
}

TEST(Pause, StartsFromNowAfterWorkInBetween) {
  ScriptedLink link;
  AdapterLink adapter(link);
  adapter.Pause(milliseconds(2));
  // Moves the virtual clock by hand. A pause counted from the end of the previous one would
  // already be over by now.
  link.now += milliseconds(10);  // a slow receive, say
  const auto before = link.now;
  adapter.Pause(milliseconds(2));
  EXPECT_EQ(link.now - before, milliseconds(2));
}

// The full write exchange for an AT89S8253 with 256 bytes, timed on the
// virtual clock with a late wake-up on every sleep: each lengthens its own pause only.
TEST(WriteFlash, CommandsPausesAndPagesFor8253) {
  ScriptedLink link;
  link.wakeLatency = std::chrono::microseconds(100);
  link.responder = EchoEverything;
  FlashImage image;
  // The XOR gives all 256 addresses different values, so a byte sent twice, left out or out of
  // order changes the text.
  for (unsigned a = 0; a < 256; ++a) image.bytes[a] = static_cast<std::uint8_t>(a ^ 0x5A);
  std::ostringstream out;
  AdapterLink adapter(link);
  adapter.WriteFlash(image, 0x00FF, 73, out);

  std::string data;
  for (unsigned a = 0; a < 256; ++a) data += HexByte(image.bytes[a]);
  // '1' erases, '3' announces the last address, 00FF are its digits, '6' starts the write, and 512
  // hex characters follow.
  ASSERT_EQ(link.SentText(), "1300FF6" + data);
  // Indexes 0 to 6 are the commands and address digits; the first character of byte a is at 7 +
  // 2a.
  const auto& s = link.sent;
  EXPECT_EQ(Ms(s[1].at - s[0].at), milliseconds(166));  // erase
  EXPECT_EQ(Ms(s[2].at - s[1].at), milliseconds(83));   // set end
  for (int digit = 3; digit < 6; ++digit) EXPECT_EQ(Ms(s[digit].at - s[digit - 1].at), milliseconds(150));
  EXPECT_EQ(Ms(s[6].at - s[5].at), milliseconds(150 + 83));  // last digit, echo, 83 ms
  EXPECT_EQ(Ms(s[7].at - s[6].at), milliseconds(150));       // write command
  for (unsigned a = 1; a < 256; ++a) {
    const auto gap = s[7 + 2 * a].at - s[7 + 2 * (a - 1)].at;
    // The long pause follows a byte whose address is a multiple of 64, so it shows before
    // addresses 1, 65, 129 and 193. It is made of two sleeps, hence twice the lateness.
    const bool page = (a - 1) % 64 == 0;
    const auto late = link.wakeLatency * (page ? 2 : 1);
    EXPECT_EQ(gap, milliseconds(page ? 50 : 2) + late) << "before address " << a;
  }
  // 1.62 s of pauses, and 267 sleeps each 100 us late.
  EXPECT_EQ(out.str(), "writing flash (256 bytes)\nFlashing time: 1.65s  \nhexmule done, thank you\n");
  EXPECT_EQ(link.Pending(), 0u);  // purged
}

// Plays the adapter's side of a write by position in what was sent ('1', '3', four address
// digits, '6', the data): answers the erase (at once, or only when '3' comes), echoes the
// address digits and the first `dataCharacters` data characters, then falls silent.
ScriptedLink::Responder EchoDataCharacters(std::size_t dataCharacters, bool lateEraseAnswer = false) {
  return [=](std::uint8_t byte, ScriptedLink& link) {
    // The byte is already recorded when the responder runs, so its own index is the last one.
    const std::size_t index = link.sent.size() - 1;
    if (index == (lateEraseAnswer ? 1 : 0)) link.Queue("1");
    const bool address = index >= 2 && index < 6;
    // With 960 characters the last echo is for index 966, the second digit of byte 479, which
    // makes 480 complete bytes.
    const bool data = index >= 7 && index < 7 + dataCharacters;
    if (address || data) link.Queue(std::string(1, static_cast<char>(byte)));
  };
}

struct BrokenWriteCase {
  const char* name;
  ScriptedLink::Responder responder;
  std::uint16_t lastAddress;
  std::string message;  // the error's text, or its start when it ends in "..."
  // Upper bound on the bytes sent, commands included; it shows how early a write has to stop.
  std::size_t sentAtMost;
};

// No broken write may end with the closing line.
TEST(WriteFlash, BrokenWritesEndWithAnError) {
  int echoes = 0;
  // A limit of 6 means the write command never goes out without the address echoes. Last address
  // 499 means 500 bytes, or 1000 characters; with 999 echoed, the last byte lacks its second digit
  // and only 499 count. In the late case the erase answer comes after '3', and counting it as an
  // echo would make up the missing one and hide the failure.
  const BrokenWriteCase cases[] = {
      {"SilentAfterTheErase", nullptr, 0x000F, "the adapter did not echo the address within 3000 ms", 6},
      {"EchoesStopMidStream",
       [&](std::uint8_t byte, ScriptedLink& l) {
         // Echoes the first 199 bytes sent: 7 for commands and address, then 192 data characters,
         // or 96 bytes. The limit of 4095 is below the 4096 data characters, so the write must
         // notice the silence while still sending.
         if (++echoes < 200) EchoEverything(byte, l);
       },
       0x07FF, "the adapter stopped answering while writing address 0x...", 2 * 2048 - 1},
      {"EchoesStopNearTheEndOfAShortWrite", EchoDataCharacters(2 * 480), 499,
       "the adapter echoed only 480 of 500 bytes; the write did not complete", 7 + 2 * 500},
      {"LastCharacterNeverEchoed", EchoDataCharacters(2 * 500 - 1), 499,
       "the adapter echoed only 499 of 500 bytes; the write did not complete", 7 + 2 * 500},
      {"LateEraseAnswerDoesNotStandInForAnEcho", EchoDataCharacters(2 * 500 - 1, true), 499,
       "the adapter echoed only 499 of 500 bytes; the write did not complete", 7 + 2 * 500},
  };
  for (const BrokenWriteCase& c : cases) {
    ScriptedLink link;
    link.responder = c.responder;
    FlashImage image;
    std::ostringstream out;
    AdapterLink adapter(link);
    try {
      adapter.WriteFlash(image, c.lastAddress, 52, out);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const AdapterError& error) {
      const std::string what = error.what();
      // The address at which the silence is noticed is left open, so only the text before the dots
      // is compared.
      if (c.message.ends_with("...")) {
        EXPECT_TRUE(what.starts_with(c.message.substr(0, c.message.size() - 3))) << c.name << ": " << what;
      } else {
        EXPECT_EQ(what, c.message) << c.name;
      }
    }
    EXPECT_LE(link.sent.size(), c.sentAtMost) << c.name;
    EXPECT_EQ(out.str().find("hexmule done"), std::string::npos) << c.name;
  }
}

TEST(WriteFlash, AllEchoesInEndsWithTheClosingLine) {
  ScriptedLink link;
  // One echo more than in the LastCharacterNeverEchoed case, and the same write succeeds.
  link.responder = EchoDataCharacters(2 * 500);
  FlashImage image;
  std::ostringstream out;
  AdapterLink adapter(link);
  adapter.WriteFlash(image, 499, 52, out);
  EXPECT_TRUE(out.str().ends_with("hexmule done, thank you\n")) << out.str();
}

TEST(ReadFlash, SizeThenBytes) {
  ScriptedLink link;
  link.responder = [](std::uint8_t byte, ScriptedLink& l) {
    // The size comes first as four hex digits, 0010 for 16 bytes, then two digits for each byte.
    if (byte == '7') l.Queue("0010000102030405060708090A0B0C0D0EFF");
  };
  AdapterLink adapter(link);
  std::size_t calls = 0;
  const auto bytes = adapter.ReadFlash([&](std::size_t done, std::size_t total) {
    // Progress must come after every single byte, starting at 1.
    EXPECT_EQ(done, ++calls);
    EXPECT_EQ(total, 16u);
  });
  EXPECT_EQ(link.SentText(), "7");
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0xFF}));
}

TEST(ReadFlash, BadAnswersEndTheRead) {
  struct Case {
    std::string answer;
    std::string message;
  };
  // A size takes four characters, so two are a broken answer and 0000 is refused as a size.
  // Control characters appear escaped in the message, so they cannot act on a terminal. Half a
  // byte is not counted: AABBC gives 2 of 4. A garbled byte ends the read at its address even
  // though more bytes are waiting.
  for (const Case& c : {Case{"", "the adapter did not answer the read command"},
                        Case{"00", "the adapter stopped while sending the chip size"},
                        Case{"0000", "the adapter sent \"0000\" as the chip size"},
                        Case{"2X00", "the adapter sent \"2X00\" as the chip size"},
                        Case{"\x1b[2J", "the adapter sent \"\\x1B[2J\" as the chip size"},
                        Case{"0004AABB", "the adapter stopped sending after 2 of 4 bytes"},
                        Case{"0004AABBC", "the adapter stopped sending after 2 of 4 bytes"},
                        Case{"0004AAQQCCDD", "the adapter sent a garbled byte at address 0x0001"}}) {
    ScriptedLink link;
    link.responder = [&](std::uint8_t byte, ScriptedLink& l) {
      if (byte == '7') l.Queue(c.answer);
    };
    AdapterLink adapter(link);
    try {
      // A null progress callback is allowed.
      adapter.ReadFlash(nullptr);
      ADD_FAILURE() << "no error for " << c.answer;
    } catch (const AdapterError& error) {
      EXPECT_EQ(error.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace hexmulen
