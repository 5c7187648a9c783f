// The protocol client against a scripted line with a virtual clock: what goes out for each
// block length, how replies and packets are taken in, and that every wait ends.
#include <gtest/gtest.h>

#include <cctype>
#include <deque>

#include "quillpic/programmer_client.h"

namespace quillpic {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

// Each Send takes the next scripted answer into the input; "" answers nothing. With
// `pendingForever`, an empty input fills up with PENDING lines, one a second.
class ScriptedLink final : public qf::ByteLink {
 public:
  explicit ScriptedLink(std::vector<std::string> answers, std::string answerAfterScript = "OK\r\n")
      : answers_(answers.begin(), answers.end()),
        answerAfterScript_(std::move(answerAfterScript)) {}

  bool Send(std::span<const std::uint8_t> bytes) override {
    sent_.emplace_back(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    takenAtSend_.push_back(taken_);
    if (answers_.empty()) {
      input_ += answerAfterScript_;
    } else {
      input_ += answers_.front();
      answers_.pop_front();
    }
    return true;
  }
  std::optional<std::uint8_t> Receive(std::chrono::milliseconds timeout) override {
    if (input_.empty() && pendingForever_) {
      now_ += 1s;
      input_ = "PENDING\r\n";
    }
    if (input_.empty()) {
      now_ += timeout;
      return std::nullopt;
    }
    const auto byte = static_cast<std::uint8_t>(input_.front());
    input_.erase(0, 1);
    ++taken_;
    return byte;
  }
  std::size_t Pending() override { return input_.size(); }
  bool WaitForInput(std::chrono::milliseconds timeout) override {
    if (!input_.empty()) return true;
    now_ += timeout;
    return false;
  }
  void DiscardInput() override { input_.clear(); }
  void Purge() override { input_.clear(); }
  Clock::time_point Now() override { return now_; }
  void SleepUntil(Clock::time_point deadline) override { now_ = std::max(now_, deadline); }
  std::optional<std::string> Failure() const override { return std::nullopt; }

  const std::vector<std::string>& Sent() const { return sent_; }
  // How many bytes the client had taken in when it sent each chunk.
  const std::vector<std::size_t>& TakenAtSend() const { return takenAtSend_; }
  void PendingForever() { pendingForever_ = true; }
  Clock::duration Elapsed() const { return now_ - Clock::time_point{}; }

 private:
  std::deque<std::string> answers_;
  std::string answerAfterScript_;
  std::string input_;
  std::vector<std::string> sent_;
  std::vector<std::size_t> takenAtSend_;
  std::size_t taken_ = 0;
  Clock::time_point now_{};
  bool pendingForever_ = false;
};

// Consecutive values from 0x3400 make a skipped or swapped word visible in the text of a WRITE
// line.
std::vector<std::uint16_t> Words(std::size_t count) {
  std::vector<std::uint16_t> words;
  for (std::size_t i = 0; i < count; ++i) words.push_back(static_cast<std::uint16_t>(0x3400 + i));
  return words;
}

// The sent chunks with packets shown as "<length byte> packet".
std::vector<std::string> Shown(const std::vector<std::string>& sent) {
  std::vector<std::string> shown;
  for (const std::string& chunk : sent) {
    if (chunk.empty() || std::isalpha(static_cast<unsigned char>(chunk[0]))) {
      shown.push_back(chunk);
    } else {
      shown.push_back(std::to_string(static_cast<unsigned char>(chunk[0])) + " packet of " +
                      std::to_string(chunk.size() - 1));
    }
  }
  return shown;
}

TEST(ProgrammerClient, FiveWordsGoAsWriteEverythingElseAsPackets) {
  const struct {
    std::uint32_t Address;
    std::size_t Count;
    bool Force;
    std::vector<std::string> Expected;
  } cases[] = {
      {0x0010, 5, false, {"WRITE 0010 3400 3401 3402 3403 3404\n"}},
      {0x0010, 5, true, {"WRITE FORCE 0010 3400 3401 3402 3403 3404\n"}},
      {0x2007, 1, false, {"WRITEBIN 2007\n", "2 packet of 2", "0 packet of 0"}},
      {0x0000, 4, true, {"WRITEBIN FORCE 0000\n", "8 packet of 8", "0 packet of 0"}},
      {0x0000, 32, false, {"WRITEBIN 0000\n", "64 packet of 64", "0 packet of 0"}},
      {0x0100,
       70,
       false,
       {"WRITEBIN 0100\n", "64 packet of 64", "64 packet of 64", "12 packet of 12",
        "0 packet of 0"}},
      // A ten-byte packet is fine once it is not the first.
      {0x0100,
       37,
       false,
       {"WRITEBIN 0100\n", "64 packet of 64", "10 packet of 10", "0 packet of 0"}},
  };
  for (const auto& c : cases) {
    ScriptedLink link({});
    ProgrammerClient client(link, 19200);
    const auto words = Words(c.Count);
    EXPECT_TRUE(client.WriteWords(c.Address, words, c.Force)) << client.Problem();
    EXPECT_EQ(Shown(link.Sent()), c.Expected) << c.Count << " words";
  }
}

TEST(ProgrammerClient, PacketsCarryWordsLowByteFirst) {
  ScriptedLink link({});
  ProgrammerClient client(link, 19200);
  const std::vector<std::uint16_t> words = {0x3FFF, 0x0102, 0x00AB};
  ASSERT_TRUE(client.WriteWords(0x2100, words, false));
  ASSERT_EQ(link.Sent().size(), 3u);
  // The explicit size of 7 keeps the final NUL, the high byte of 0x00AB. Length 6 comes first,
  // then three words of two bytes each.
  EXPECT_EQ(link.Sent()[1], std::string("\x06\xFF\x3F\x02\x01\xAB\x00", 7));
  EXPECT_EQ(link.Sent()[2], std::string(1, '\0'));
}

// The line carries the next packet while the programmer writes the last one: each packet
// goes out once the answer to the one two before it is in, the end packet too.
TEST(ProgrammerClient, NextPacketGoesBeforeTheAnswerToTheLast) {
  ScriptedLink link({});
  ProgrammerClient client(link, 19200);
  ASSERT_TRUE(client.WriteWords(0x0000, Words(100), false));
  ASSERT_EQ(Shown(link.Sent()),
            (std::vector<std::string>{"WRITEBIN 0000\n", "64 packet of 64", "64 packet of 64",
                                      "64 packet of 64", "8 packet of 8", "0 packet of 0"}));
  // "OK\r\n" is 4 bytes: the header's answer, then one packet's answer per packet sent.
  EXPECT_EQ(link.TakenAtSend(), (std::vector<std::size_t>{0, 4, 4, 8, 12, 16}));
}

TEST(ProgrammerClient, AWriteStopsAtTheFirstRefusedPacket) {
  ScriptedLink link({"OK\r\n", "OK\r\n", "ERROR\r\n"});
  ProgrammerClient client(link, 19200);
  const auto words = Words(100);
  EXPECT_FALSE(client.WriteWords(0x0000, words, false));
  // The header, the first two packets and the third, sent before the second was refused.
  EXPECT_EQ(link.Sent().size(), 4u);
  EXPECT_EQ(client.Problem(), "WRITEBIN 0000, words 0020-003F: the programmer answered \"ERROR\"");
}

TEST(ProgrammerClient, RepliesSkipPendingAndDropCarriageReturnsAndNuls) {
  const struct {
    std::string Answer;
    bool Ok;
    bool Answered;
    const char* Problem;
  } cases[] = {
      {"OK\r\n", true, true, ""},
      {"\0PENDING\r\nPENDING\r\nOK\n"s, true, true, ""},
      {"ERROR\r\n", false, true, "ERASE: the programmer answered \"ERROR\""},
      {"NOTSUPPORTED\r\n", false, true, "ERASE: the programmer answered \"NOTSUPPORTED\""},
      {"", false, false, "ERASE: the programmer did not answer"},
      {"PENDING\r\nO", false, false, "ERASE: the programmer's answer stopped halfway"},
      {std::string(2000, 'x'), false, false,
       "ERASE: the programmer's answer is not a line of text"},
  };
  for (const auto& c : cases) {
    ScriptedLink link({c.Answer});
    ProgrammerClient client(link, 19200);
    EXPECT_EQ(client.Command("ERASE"), c.Ok) << c.Problem;
    EXPECT_EQ(client.Answered(), c.Answered) << c.Problem;
    EXPECT_EQ(client.Problem(), c.Problem);
  }
}

// PENDING lines keep arriving, so a timeout on silence alone would never fire; the command needs a
// limit on its total time. The bounds are in virtual seconds and allow some slack above 30.
TEST(ProgrammerClient, EndlessPendingIsCutOff) {
  ScriptedLink link({""});
  link.PendingForever();
  ProgrammerClient client(link, 19200);
  EXPECT_FALSE(client.Command("ERASE"));
  EXPECT_GE(link.Elapsed(), 30s);
  EXPECT_LE(link.Elapsed(), 35s);
}

TEST(ProgrammerClient, ReadsPacketsUpToTheWordsAskedFor) {
  // Packets of 4 and 4 bytes for three words: the fourth word is dropped, and the closing
  // zero-length packet stays on the line for the next reply's NUL-dropping.
  ScriptedLink link(
      {"\0PENDING\r\nOK\r\n\x04\x01\x02\x03\x04\x04\x05\x06\x07\x08\x00"s, "PWROFF-answer\r\n"});
  ProgrammerClient client(link, 19200);
  const auto words = client.ReadWords(0x2100, 0x2102);
  ASSERT_TRUE(words) << client.Problem();
  EXPECT_EQ(*words, (std::vector<std::uint16_t>{0x0201, 0x0403, 0x0605}));
  EXPECT_EQ(link.Sent().front(), "READBIN 2100-2102\n");

  const struct {
    std::string Answer;
    const char* Problem;
  } failures[] = {
      {"OK\r\n\x02\x01\x02\x00"s,
       "READBIN 0000-0002: the programmer ended the transfer after 1 of 3 words"},
      {"OK\r\n\x04\x01\x02"s,
       "READBIN 0000-0002: the programmer stopped sending in the middle of a packet"},
      {"OK\r\n\x04\x01\x02\x03\x04"s,
       "READBIN 0000-0002: the programmer stopped sending after 2 of 3 words"},
      {"ERROR\r\n", "READBIN 0000-0002: the programmer answered \"ERROR\""},
  };
  for (const auto& f : failures) {
    ScriptedLink failing({f.Answer});
    ProgrammerClient reader(failing, 19200);
    EXPECT_FALSE(reader.ReadWords(0, 2));
    EXPECT_EQ(reader.Problem(), f.Problem);
  }
}

// Progress as common/transfer_progress.h promises: a start, blocks of words, a finish only
// when everything moved, the clock never going back.
TEST(ProgrammerClient, ReportsProgressByTheContract) {
  using Stage = qf::TransferProgress::Stage;
  struct Step {
    Stage At;
    std::size_t Done;
    bool operator==(const Step&) const = default;
  };
  struct Recorder {
    std::vector<Step> Steps;
    std::size_t Total = 0;
    bool Broken = false;  // the total changed or the clock went back
    qf::ByteLink::Clock::duration Last{};
    qf::ProgressReport Report() {
      return [this](const qf::TransferProgress& p) {
        Steps.push_back({p.At, p.Done});
        if (Total != 0 && p.Total != Total) Broken = true;
        Total = p.Total;
        if (p.Elapsed < Last) Broken = true;
        Last = p.Elapsed;
      };
    }
  };
  const struct {
    const char* Name;
    std::vector<std::string> Answers;
    std::size_t Words;
    bool Ok;
    std::vector<Step> Expected;
  } writes[] = {
      {"WRITE", {}, 5, true, {{Stage::kStarted, 0}, {Stage::kUnits, 5}, {Stage::kFinished, 5}}},
      {"WRITEBIN",
       {},
       70,
       true,
       {{Stage::kStarted, 0},
        {Stage::kUnits, 32},
        {Stage::kUnits, 64},
        {Stage::kUnits, 70},
        {Stage::kFinished, 70}}},
      {"refused",
       {"OK\r\n", "OK\r\n", "ERROR\r\n"},
       100,
       false,
       {{Stage::kStarted, 0}, {Stage::kUnits, 32}}},
      {"header refused", {"ERROR\r\n"}, 100, false, {}},
  };
  for (const auto& w : writes) {
    ScriptedLink link(w.Answers);
    ProgrammerClient client(link, 19200);
    Recorder recorder;
    EXPECT_EQ(client.WriteWords(0, Words(w.Words), false, recorder.Report()), w.Ok) << w.Name;
    EXPECT_EQ(recorder.Steps, w.Expected) << w.Name;
    EXPECT_FALSE(recorder.Broken) << w.Name;
    if (!w.Expected.empty()) {
      EXPECT_EQ(recorder.Total, w.Words) << w.Name;
    }
  }

  ScriptedLink link({"OK\r\n\x04\x01\x02\x03\x04\x04\x05\x06\x07\x08\x00"s});
  ProgrammerClient client(link, 19200);
  Recorder read;
  ASSERT_TRUE(client.ReadWords(0x2100, 0x2102, read.Report()));
  EXPECT_EQ(
      read.Steps,
      (std::vector<Step>{
          {Stage::kStarted, 0}, {Stage::kUnits, 2}, {Stage::kUnits, 3}, {Stage::kFinished, 3}}));
  EXPECT_EQ(read.Total, 3u);

  ScriptedLink cut({"OK\r\n\x02\x01\x02\x00"s});
  ProgrammerClient cutClient(cut, 19200);
  Recorder cutRead;
  EXPECT_FALSE(cutClient.ReadWords(0, 2, cutRead.Report()));
  EXPECT_EQ(cutRead.Steps, (std::vector<Step>{{Stage::kStarted, 0}, {Stage::kUnits, 1}}));
}

TEST(ProgrammerClient, HandshakeRetriesGivesUpOnOtherVersionsAndDropsLateAnswers) {
  const struct {
    std::vector<std::string> Answers;
    bool Found;
    std::size_t Queries;
  } cases[] = {
      {{"ProgramPIC 1.0\r\n"}, true, 1},
      {{"", "", "ProgramPIC 1.3\r\n"}, true, 3},
      {{"NOTSUPPORTED\r\n", "ProgramPIC 1.0\r\n"}, true, 2},
      {{"ProgramPIC 2.0\r\n"}, false, 1},
      {{"", "", "", "", ""}, false, 5},
      {{"garbage\r\n", "garbage\r\n", "garbage\r\n", "garbage\r\n", "garbage\r\n",
        "ProgramPIC 1.0\r\n"},
       false,
       5},
  };
  for (const auto& c : cases) {
    ScriptedLink link(c.Answers, "");
    ProgrammerClient client(link, 19200);
    EXPECT_EQ(client.Connect(), c.Found) << c.Queries;
    EXPECT_EQ(link.Sent().size(), c.Queries);
    for (const std::string& sent : link.Sent()) EXPECT_EQ(sent, "PROGRAM_PIC_VERSION\n");
  }

  // The first query's answer comes late, together with the second's: the extra line must not
  // be taken as the answer to the next command.
  ScriptedLink late({"", "ProgramPIC 1.0\r\nProgramPIC 1.0\r\n", "OK\r\n"});
  ProgrammerClient client(late, 19200);
  ASSERT_TRUE(client.Connect());
  EXPECT_TRUE(client.Command("DEVICE")) << client.Problem();
}

}  // namespace
}  // namespace quillpic
