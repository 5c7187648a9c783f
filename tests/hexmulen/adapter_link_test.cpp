#include "hexmulen/adapter_link.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>

#include "hexmulen/device_table.h"
#include "hexmulen/hex_text.h"
#include "hexmulen/read_progress.h"
#include "tests/hexmulen/scripted_link.h"

namespace hexmulen {
namespace {

using std::chrono::milliseconds;
using test::EchoEverything;
using test::ScriptedLink;

milliseconds Ms(qf::ByteLink::Clock::duration d) {
  return std::chrono::duration_cast<milliseconds>(d);
}

TEST(PagePause, ByDeviceCodeAndAddress) {
  const std::vector<std::uint16_t> addresses{0x0000, 0x0001, 0x001F, 0x0020, 0x0040,
                                             0x0060, 0x0080, 0xFFC0, 0xFFE0};
  struct Case {
    std::uint8_t Code;
    std::set<std::uint16_t> Paused;
  };
  const std::set<std::uint16_t> every32{0x0000, 0x0020, 0x0040, 0x0060, 0x0080, 0xFFC0, 0xFFE0};
  const std::set<std::uint16_t> every64{0x0000, 0x0040, 0x0080, 0xFFC0};
  for (const Case& c : {Case{23, every32}, Case{43, every32}, Case{51, {}}, Case{52, {}},
                        Case{69, {}}, Case{73, every64}, Case{0, every32}, Case{49, every32},
                        Case{50, {}}, Case{70, {}}, Case{71, every64}, Case{99, every64}}) {
    std::set<std::uint16_t> paused;
    for (auto a : addresses) {
      if (NeedsPagePause(c.Code, a)) paused.insert(a);
    }
    EXPECT_EQ(paused, c.Paused) << "code " << int(c.Code);
  }
}

TEST(Identify, AnswerCharactersGiveDeviceCode) {
  struct Case {
    std::string Answer;
    int Code;
  };
  for (const Case& c : {Case{"52", 52}, Case{"73", 73}, Case{"23", 23}, Case{"1A", 0},
                        Case{"5", kNoAnswer}, Case{"", kNoAnswer}, Case{"5A", 0}}) {
    ScriptedLink link;
    link.responder = [&](std::uint8_t byte, ScriptedLink& l) {
      if (byte == '8') l.Queue(c.Answer);
    };
    AdapterLink adapter(link);
    EXPECT_EQ(adapter.IdentifyTarget(), c.Code) << "answer \"" << c.Answer << "\"";
    EXPECT_EQ(link.SentText(), "8");
  }
}

TEST(Identify, SilentAdapterCostsAboutASecond) {
  ScriptedLink link;
  AdapterLink adapter(link);
  const auto start = link.now;
  EXPECT_EQ(adapter.IdentifyTarget(), kNoAnswer);
  EXPECT_EQ(Ms(link.now - start), milliseconds(83 + 500 + 500));
}

TEST(Reset, PausesAroundTheCommand) {
  ScriptedLink link;
  AdapterLink adapter(link);
  const auto start = link.now;
  adapter.ResetTarget();
  ASSERT_EQ(link.SentText(), "4");
  EXPECT_EQ(Ms(link.sent[0].At - start), milliseconds(83));
  EXPECT_EQ(Ms(link.now - link.sent[0].At), milliseconds(2));
}

// The rest of a read that nobody takes any more is thousands of characters: they go at once,
// then 200 ms must pass without a byte.
TEST(Drain, DiscardsAllThatCameThenWaits200ms) {
  for (const std::size_t pending : {std::size_t{3}, std::size_t{24000}}) {
    ScriptedLink link;
    link.Queue(std::string(pending, 'F'));
    AdapterLink adapter(link);
    const auto start = link.now;
    adapter.DrainInput();
    EXPECT_EQ(link.Pending(), 0u);
    EXPECT_EQ(Ms(link.now - start), milliseconds(200)) << pending;
  }
}

// Whenever the flasher drops what came, more has come.
class ChattyLink : public ScriptedLink {
 public:
  void Purge() override {
    ScriptedLink::Purge();
    Queue("x");
  }
};

TEST(Drain, GivesUpOnAnAdapterThatKeepsSending) {
  ChattyLink link;
  link.Queue(std::string(1000, 'x'));
  AdapterLink adapter(link);
  EXPECT_FALSE(adapter.DrainInput());
  EXPECT_EQ(adapter.Problem(),
            "the adapter keeps sending; is the MCS51 programmer firmware installed?");
}

// The adapter's only flow control is the pauses: however late a sleep wakes up, its pause is
// not shorter than asked, and no later pause is cut short to make up for it.
TEST(Pause, NoPauseIsShortenedAfterALateWakeUp) {
  using std::chrono::microseconds;
  struct Case {
    const char* Name;
    std::deque<microseconds> Latencies;  // of the sleeps in order
  };
  const Case cases[] = {
      {"OnTime", {}},
      {"OneLateWakeUp", {microseconds(0), microseconds(1500), microseconds(0), microseconds(0)}},
      {"LateByMoreThanAPause",
       {microseconds(0), microseconds(30000), microseconds(0), microseconds(0)}},
      {"LateEveryTime",
       {microseconds(300), microseconds(300), microseconds(300), microseconds(300)}},
  };
  for (const Case& c : cases) {
    ScriptedLink link;
    link.wakeLatencies = c.Latencies;
    AdapterLink adapter(link);
    for (std::size_t i = 0; i < 4; ++i) {
      const auto before = link.now;
      adapter.Pause(milliseconds(2));
      const microseconds late = i < c.Latencies.size() ? c.Latencies[i] : microseconds(0);
      EXPECT_EQ(link.now - before, milliseconds(2) + late) << c.Name << ", pause " << i;
    }
  }
}

TEST(Pause, StartsFromNowAfterWorkInBetween) {
  ScriptedLink link;
  AdapterLink adapter(link);
  adapter.Pause(milliseconds(2));
  link.now += milliseconds(10);  // a slow receive, say
  const auto before = link.now;
  adapter.Pause(milliseconds(2));
  EXPECT_EQ(link.now - before, milliseconds(2));
}

// Runs a transfer and keeps what it reported and the error that ended it ("" if none).
struct Outcome {
  std::vector<TransferProgress> Reports;
  std::string Error;
  bool Finished() const {
    return !Reports.empty() && Reports.back().At == TransferProgress::Stage::kFinished;
  }
};

Outcome RunTransfer(const AdapterLink& adapter,
                    const std::function<bool(const ProgressReport&)>& transfer) {
  Outcome outcome;
  if (!transfer([&](const TransferProgress& progress) { outcome.Reports.push_back(progress); })) {
    outcome.Error = adapter.Problem().empty() ? "(failed without a reason)" : adapter.Problem();
  }
  return outcome;
}

// The full write exchange for an AT89S8253 with 256 bytes, timed on the
// virtual clock with a late wake-up on every sleep: each lengthens its own pause only.
TEST(WriteFlash, CommandsPausesAndPagesFor8253) {
  ScriptedLink link;
  link.wakeLatency = std::chrono::microseconds(100);
  link.responder = EchoEverything;
  FlashImage image;
  for (unsigned a = 0; a < 256; ++a) image.Bytes[a] = static_cast<std::uint8_t>(a ^ 0x5A);
  AdapterLink adapter(link);
  const Outcome outcome = RunTransfer(
      adapter, [&](const auto& report) { return adapter.WriteFlash(image, 0x00FF, 73, report); });
  ASSERT_EQ(outcome.Error, "");

  std::string data;
  for (unsigned a = 0; a < 256; ++a) data += HexByte(image.Bytes[a]);
  ASSERT_EQ(link.SentText(), "1300FF6" + data);
  const auto& s = link.sent;
  EXPECT_EQ(Ms(s[1].At - s[0].At), milliseconds(166));  // erase
  EXPECT_EQ(Ms(s[2].At - s[1].At), milliseconds(83));   // set end
  for (int digit = 3; digit < 6; ++digit)
    EXPECT_EQ(Ms(s[digit].At - s[digit - 1].At), milliseconds(150));
  EXPECT_EQ(Ms(s[6].At - s[5].At), milliseconds(150 + 83));  // last digit, echo, 83 ms
  EXPECT_EQ(Ms(s[7].At - s[6].At), milliseconds(150));       // write command
  for (unsigned a = 1; a < 256; ++a) {
    const auto gap = s[7 + 2 * a].At - s[7 + 2 * (a - 1)].At;
    const bool page = (a - 1) % 64 == 0;
    const auto late = link.wakeLatency * (page ? 2 : 1);
    EXPECT_EQ(gap, milliseconds(page ? 50 : 2) + late) << "before address " << a;
  }
  // Started once erased, every byte, finished: the driver's "writing flash (256 bytes)" and
  // "Flashing time: 1.65s" (1.62 s of pauses, and 267 sleeps each 100 us late).
  const auto& r = outcome.Reports;
  ASSERT_EQ(r.size(), 1 + 256 + 1u);
  EXPECT_EQ(r.front().At, TransferProgress::Stage::kStarted);
  EXPECT_EQ(r.front().Total, 256u);
  EXPECT_EQ(r.front().Elapsed, qf::ByteLink::Clock::duration::zero());
  for (std::size_t i = 1; i <= 256; ++i) EXPECT_EQ(r[i].Done, i);
  EXPECT_TRUE(outcome.Finished());
  EXPECT_EQ(SecondsText(r.back().Elapsed), "1.65");
  EXPECT_EQ(link.Pending(), 0u);  // purged
}

// Plays the adapter's side of a write by position in what was sent ('1', '3', four address
// digits, '6', the data): answers the erase (at once, or only when '3' comes), echoes the
// address digits and the first `dataCharacters` data characters, then falls silent.
ScriptedLink::Responder EchoDataCharacters(std::size_t dataCharacters,
                                           bool lateEraseAnswer = false) {
  return [=](std::uint8_t byte, ScriptedLink& link) {
    const std::size_t index = link.sent.size() - 1;
    if (index == (lateEraseAnswer ? 1 : 0)) link.Queue("1");
    const bool address = index >= 2 && index < 6;
    const bool data = index >= 7 && index < 7 + dataCharacters;
    if (address || data) link.Queue(std::string(1, static_cast<char>(byte)));
  };
}

// Answers the read command with the text.
ScriptedLink::Responder ReadAnswer(std::string answer) {
  return [answer](std::uint8_t byte, ScriptedLink& link) {
    if (byte == '7') link.Queue(answer);
  };
}

struct TroubleCase {
  const char* Name;
  ScriptedLink::Responder Responder;
  std::optional<std::uint16_t> WriteUpTo;  // the last address of a write; nothing: a read
  std::string Message;                     // the error's text, or its start when it ends in "..."
  std::size_t SentAtMost;
};

// A transfer that goes wrong ends with the reason and never reports itself finished.
TEST(Transfer, TroubleEndsItWithTheReason) {
  int echoes = 0;
  const TroubleCase cases[] = {
      {"WriteSilentAfterTheErase", nullptr, 0x000F,
       "the adapter did not echo the address within 3000 ms", 6},
      {"WriteEchoesStopMidStream",
       [&](std::uint8_t byte, ScriptedLink& l) {
         if (++echoes < 200) EchoEverything(byte, l);
       },
       0x07FF, "the adapter stopped answering while writing address 0x...", 2 * 2048 - 1},
      {"WriteEchoesStopNearTheEndOfAShortWrite", EchoDataCharacters(2 * 480), 499,
       "the adapter echoed only 480 of 500 bytes; the write did not complete", 7 + 2 * 500},
      {"WriteLastCharacterNeverEchoed", EchoDataCharacters(2 * 500 - 1), 499,
       "the adapter echoed only 499 of 500 bytes; the write did not complete", 7 + 2 * 500},
      {"WriteLateEraseAnswerDoesNotStandInForAnEcho", EchoDataCharacters(2 * 500 - 1, true), 499,
       "the adapter echoed only 499 of 500 bytes; the write did not complete", 7 + 2 * 500},
      {"WriteLineLostMidStream",
       [](std::uint8_t byte, ScriptedLink& l) {
         EchoEverything(byte, l);
         if (l.sent.size() == 7 + 2 * 100) l.failure = "Input/output error";
       },
       0x01FF, "lost the connection to the adapter (Input/output error)", 7 + 2 * 100},
      {"ReadLineLostInsideTheSize",
       [](std::uint8_t byte, ScriptedLink& l) {
         if (byte == '7') {
           l.Queue("00");
           l.failure = "Input/output error";
         }
       },
       std::nullopt, "lost the connection to the adapter (Input/output error)", 1},
      {"ReadNoAnswer", ReadAnswer(""), std::nullopt, "the adapter did not answer the read command",
       1},
      {"ReadSizeCutShort", ReadAnswer("00"), std::nullopt,
       "the adapter stopped while sending the chip size", 1},
      {"ReadSizeZero", ReadAnswer("0000"), std::nullopt,
       "the adapter sent \"0000\" as the chip size", 1},
      {"ReadSizeNotHex", ReadAnswer("2X00"), std::nullopt,
       "the adapter sent \"2X00\" as the chip size", 1},
      {"ReadSizeAnEscapeSequence", ReadAnswer("\x1b[2J"), std::nullopt,
       "the adapter sent \"\\x1B[2J\" as the chip size", 1},
      {"ReadStopsAfterABytePair", ReadAnswer("0004AABB"), std::nullopt,
       "the adapter stopped sending after 2 of 4 bytes", 1},
      {"ReadStopsInsideAByte", ReadAnswer("0004AABBC"), std::nullopt,
       "the adapter stopped sending after 2 of 4 bytes", 1},
      {"ReadGarbledByte", ReadAnswer("0004AAQQCCDD"), std::nullopt,
       "the adapter sent a garbled byte at address 0x0001", 1},
  };
  for (const TroubleCase& c : cases) {
    ScriptedLink link;
    link.responder = c.Responder;
    FlashImage image;
    AdapterLink adapter(link);
    const Outcome outcome = RunTransfer(adapter, [&](const ProgressReport& report) {
      if (c.WriteUpTo) return adapter.WriteFlash(image, *c.WriteUpTo, 52, report);
      return adapter.ReadFlash(report).has_value();
    });
    if (c.Message.ends_with("...")) {
      EXPECT_TRUE(outcome.Error.starts_with(c.Message.substr(0, c.Message.size() - 3)))
          << c.Name << ": " << outcome.Error;
    } else {
      EXPECT_EQ(outcome.Error, c.Message) << c.Name;
    }
    EXPECT_LE(link.sent.size(), c.SentAtMost) << c.Name;
    EXPECT_FALSE(outcome.Finished()) << c.Name;
  }
}

TEST(WriteFlash, AllEchoesInFinishesTheWrite) {
  ScriptedLink link;
  link.responder = EchoDataCharacters(2 * 500);
  FlashImage image;
  AdapterLink adapter(link);
  const Outcome outcome = RunTransfer(
      adapter, [&](const auto& report) { return adapter.WriteFlash(image, 499, 52, report); });
  EXPECT_EQ(outcome.Error, "");
  EXPECT_TRUE(outcome.Finished());
}

TEST(ReadFlash, SizeThenBytes) {
  ScriptedLink link;
  link.responder = ReadAnswer("0010000102030405060708090A0B0C0D0EFF");
  AdapterLink adapter(link);
  std::vector<std::uint8_t> bytes;
  const Outcome outcome = RunTransfer(adapter, [&](const auto& report) {
    auto read = adapter.ReadFlash(report);
    bytes = read.value_or(std::vector<std::uint8_t>{});
    return read.has_value();
  });
  EXPECT_EQ(link.SentText(), "7");
  EXPECT_EQ(bytes,
            (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0xFF}));
  // Started once the size is known, then one report per byte, then finished.
  const auto& r = outcome.Reports;
  ASSERT_EQ(r.size(), 1 + 16 + 1u);
  EXPECT_EQ(r.front().At, TransferProgress::Stage::kStarted);
  for (std::size_t i = 1; i <= 16; ++i) {
    EXPECT_EQ(r[i].At, TransferProgress::Stage::kUnits);
    EXPECT_EQ(r[i].Done, i);
    EXPECT_EQ(r[i].Total, 16u);
  }
  EXPECT_TRUE(outcome.Finished());
}

}  // namespace
}  // namespace hexmulen
