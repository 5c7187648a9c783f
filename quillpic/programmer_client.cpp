/*
 * Speaks the programmer's protocol over a byte link: commands are lines of text answered by OK,
 * PENDING or an error, and the chip's words travel in packets with a length byte in front.
 * ReadWords and WriteWords open a transfer with a command and then move packets. problem_ keeps
 * the reason for a failure, while transfer_, unanswered_ and endSent_ record how far a transfer
 * got. PowerOff uses them to end one left open before it sends PWROFF.
 */
#include "quillpic/programmer_client.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "common/printable_text.h"

namespace quillpic {
namespace {

using std::chrono::milliseconds;

// Longest silence between two bytes of a reply; the deadline limits the reply as a whole, so bytes
// that trickle in do not keep a wait alive for ever.
constexpr milliseconds kByteWait{3000};
constexpr milliseconds kVersionWait{1000};
constexpr int kVersionAttempts = 5;
// A whole command's replies, PENDING lines included; erasing the largest chips takes well
// under a second.
constexpr milliseconds kCommandLimit{30000};
constexpr std::size_t kMaxLineLength = 1024;
constexpr std::size_t kMaxBodyLines = 1000;
// Makes 64 bytes, which the single length byte can hold.
constexpr std::size_t kPacketWords = 32;
// Packets sent ahead of their answers: the one being written and the one arriving. Our
// firmware's receive buffer holds a whole packet beside the one it writes.
constexpr std::size_t kPacketsAhead = 2;

std::string Hex4(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value));
  return text;
}

std::string TrimBlanks(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

// ReadWords divides by baud_, so the lower bound keeps zero and negative speeds out of it.
ProgrammerClient::ProgrammerClient(qf::ByteLink& link, int baud)
    : link_(link), baud_(std::max(baud, 300)) {}

// A failure of the line itself explains the symptom the caller saw, so it takes the place of the
// caller's text.
void ProgrammerClient::Fail(const std::string& problem) {
  problem_ = link_.Failure() ? "the serial line failed: " + *link_.Failure() : problem;
}

bool ProgrammerClient::Send(std::string_view bytes) {
  if (link_.SendText(bytes)) return true;
  Fail("the serial line takes no more output");
  return false;
}

ProgrammerClient::Deadline ProgrammerClient::CommandDeadline() {
  return link_.Now() + kCommandLimit;
}

std::optional<std::uint8_t> ProgrammerClient::ReceiveByte(Deadline deadline) {
  // Rounded up, so that a fraction of a millisecond still left gives a wait of 1 ms and not none.
  const auto left = std::chrono::ceil<milliseconds>(deadline - link_.Now());
  if (left.count() <= 0) return std::nullopt;
  return link_.Receive(std::min(left, kByteWait));
}

// Drops CR and NUL, so neither CRLF endings nor the zero-length packet that ReadWords leaves
// behind show in the text. An empty line comes back as empty text, not as a failure.
std::optional<std::string> ProgrammerClient::ReadLine(Deadline deadline, milliseconds perByte) {
  std::string line;
  while (true) {
    const auto left = std::chrono::ceil<milliseconds>(deadline - link_.Now());
    const auto byte = left.count() > 0 ? link_.Receive(std::min(left, perByte)) : std::nullopt;
    if (!byte) {
      Fail(line.empty() ? "the programmer did not answer"
                        : "the programmer's answer stopped halfway");
      return std::nullopt;
    }
    if (*byte == '\n') return line;
    if (*byte == '\r' || *byte == 0) continue;
    line += static_cast<char>(*byte);
    // Without this limit, input that holds no newline would pile up until the deadline.
    if (line.size() > kMaxLineLength) {
      Fail("the programmer's answer is not a line of text");
      return std::nullopt;
    }
  }
}

// PENDING lines are skipped under the same deadline and do not extend it. answered_ tells a
// refusal from silence: it is true once a reply other than PENDING has come, and WriteWords needs
// this to know whether the transfer is still open.
bool ProgrammerClient::AwaitOk(const std::string& what, Deadline deadline) {
  answered_ = false;
  while (true) {
    const auto line = ReadLine(deadline, kByteWait);
    if (!line) {
      problem_ = what + ": " + problem_;
      return false;
    }
    const std::string reply = TrimBlanks(*line);
    if (reply == "PENDING") continue;
    answered_ = true;
    if (reply == "OK") return true;
    problem_ = what + ": the programmer answered \"" + qf::PrintableText(reply) + "\"";
    return false;
  }
}

bool ProgrammerClient::Connect() {
  link_.DiscardInput();
  // A board that restarts when its port is opened can miss the first queries. Silence costs an
  // attempt of one second; an unrelated line costs one too, but without the wait.
  for (int attempt = 1; attempt <= kVersionAttempts; ++attempt) {
    if (!Send("PROGRAM_PIC_VERSION\n")) return false;
    const auto line = ReadLine(link_.Now() + kVersionWait, kVersionWait);
    if (!line) {
      // A silent programmer may still answer, a failed line will not. ReadLine has already set
      // problem_.
      if (link_.Failure()) return false;
      continue;
    }
    if (line->starts_with("ProgramPIC 1.")) {
      // An answer to an earlier attempt that came late would put every later reply one
      // line out of step.
      if (attempt > 1) DrainQuiet(milliseconds(300));
      return true;
    }
    if (line->starts_with("ProgramPIC ")) {
      problem_ =
          "the programmer speaks another protocol version (\"" + qf::PrintableText(*line) + "\")";
      return false;
    }
  }
  Fail("no programmer answered the version query");
  return false;
}

// Drops input until the line has been silent for `quiet`, but gives up after about three seconds
// if bytes keep coming.
void ProgrammerClient::DrainQuiet(milliseconds quiet) {
  const auto limit = link_.Now() + kByteWait;
  while (link_.Now() < limit && link_.Receive(quiet)) {
  }
}

bool ProgrammerClient::Command(const std::string& line) {
  problem_.clear();
  if (!Send(line + "\n")) return false;
  return AwaitOk(line, CommandDeadline());
}

std::optional<std::vector<std::string>> ProgrammerClient::ReadBody() {
  const auto deadline = CommandDeadline();
  std::vector<std::string> lines;
  while (true) {
    const auto line = ReadLine(deadline, kByteWait);
    if (!line) return std::nullopt;
    // Looked for before the limit is checked, so a body of exactly 1000 lines still passes. The
    // dot itself is not returned.
    if (TrimBlanks(*line) == ".") return lines;
    if (lines.size() == kMaxBodyLines) {
      Fail("the programmer's answer does not end");
      return std::nullopt;
    }
    lines.push_back(*line);
  }
}

std::optional<std::vector<std::uint16_t>> ProgrammerClient::ReadWords(
    std::uint32_t first, std::uint32_t last, const qf::ProgressReport& report) {
  const std::string command = "READBIN " + Hex4(first) + "-" + Hex4(last);
  const auto start = link_.Now();
  if (!Command(command)) return std::nullopt;
  // The early returns below leave this set, which tells EndTransfer to break the transfer off.
  transfer_ = Transfer::kReceiving;
  // Both ends are included. `last` must not be below `first`, or the unsigned difference wraps to
  // a huge count.
  const std::size_t count = static_cast<std::size_t>(last - first) + 1;
  // Room for the bytes at the line's speed three times over, on top of the usual limit.
  const auto transfer = milliseconds(static_cast<long long>(count) * 2 * 10 * 1000 * 3 / baud_);
  // A byte takes ten bits on the line: 2048 words at 19200 baud need about 2.1 s, so 6.4 s are
  // added to the 30.
  const auto deadline = CommandDeadline() + transfer;
  std::vector<std::uint16_t> words;
  words.reserve(count);
  const auto tell = [&](qf::TransferProgress::Stage stage) {
    if (report) report({stage, words.size(), count, link_.Now() - start});
  };
  tell(qf::TransferProgress::Stage::kStarted);
  // Lives outside the packet loop, so a packet of odd length may split a word.
  int low = -1;  // the low byte of a word whose high byte is still to come
  while (words.size() < count) {
    const auto length = ReceiveByte(deadline);
    if (!length) {
      Fail("the programmer stopped sending");
      problem_ = command + ": " + problem_ + " after " + std::to_string(words.size()) + " of " +
                 std::to_string(count) + " words";
      return std::nullopt;
    }
    if (*length == 0) {
      problem_ = command + ": the programmer ended the transfer after " +
                 std::to_string(words.size()) + " of " + std::to_string(count) + " words";
      return std::nullopt;
    }
    for (unsigned i = 0; i < *length; ++i) {
      const auto byte = ReceiveByte(deadline);
      if (!byte) {
        Fail("the programmer stopped sending");
        problem_ = command + ": " + problem_ + " in the middle of a packet";
        return std::nullopt;
      }
      if (low < 0) {
        low = *byte;
      } else {
        // Words past the ones asked for are dropped.
        if (words.size() < count) words.push_back(static_cast<std::uint16_t>(low | *byte << 8));
        low = -1;
      }
    }
    tell(qf::TransferProgress::Stage::kUnits);
  }
  // The terminating zero-length packet is left on the line: line reads drop NUL bytes.
  transfer_ = Transfer::kNone;
  tell(qf::TransferProgress::Stage::kFinished);
  return words;
}

bool ProgrammerClient::WriteWords(std::uint32_t address, std::span<const std::uint16_t> words,
                                  bool force, const qf::ProgressReport& report) {
  if (words.empty()) return true;
  const auto start = link_.Now();
  const auto tell = [&](qf::TransferProgress::Stage stage, std::size_t done) {
    if (report) report({stage, done, words.size(), link_.Now() - start});
  };
  const std::string forced = force ? "FORCE " : "";
  // Five words go out as one line of text with one answer. No transfer is opened, so EndTransfer
  // has nothing to end if this fails.
  if (words.size() == 5) {
    std::string line = "WRITE " + forced + Hex4(address);
    for (const std::uint16_t word : words) line += " " + Hex4(word);
    tell(qf::TransferProgress::Stage::kStarted, 0);
    if (!Command(line)) return false;
    tell(qf::TransferProgress::Stage::kUnits, words.size());
    tell(qf::TransferProgress::Stage::kFinished, words.size());
    return true;
  }
  const std::string header = "WRITEBIN " + forced + Hex4(address);
  if (!Command(header)) return false;
  tell(qf::TransferProgress::Stage::kStarted, 0);
  // The packets, the zero-length end among them, and what each answer is about.
  std::vector<std::pair<std::string, std::string>> packets;
  for (std::size_t done = 0; done < words.size(); done += kPacketWords) {
    const std::size_t n = std::min(kPacketWords, words.size() - done);
    // The length byte counts bytes, two for each word.
    std::string packet(1, static_cast<char>(n * 2));
    for (std::size_t i = done; i < done + n; ++i) {
      packet += static_cast<char>(words[i] & 0xFF);
      packet += static_cast<char>(words[i] >> 8);
    }
    const auto at = static_cast<std::uint32_t>(address + done);
    // For 40 words at address 0 the packets are labelled 0000-001F and 0020-0027, and the end
    // packet follows.
    packets.emplace_back(packet, header + ", words " + Hex4(at) + "-" +
                                     Hex4(at + static_cast<std::uint32_t>(n) - 1));
  }
  packets.emplace_back(std::string(1, '\0'), header + ", end of data");
  transfer_ = Transfer::kWriting;
  unanswered_ = 0;
  endSent_ = false;
  std::size_t sent = 0;
  for (std::size_t answered = 0; answered < packets.size(); ++answered) {
    // Up to kPacketsAhead on the way, so that the line carries the next packet while the
    // programmer writes the last one.
    for (; sent < packets.size() && sent - answered < kPacketsAhead; ++sent) {
      if (!Send(packets[sent].first)) return false;
      ++unanswered_;
      endSent_ = sent + 1 == packets.size();
    }
    const bool ok = AwaitOk(packets[answered].second, CommandDeadline());
    if (!answered_) return false;  // no answer: the transfer stays open
    --unanswered_;
    // Any answer but OK ended the transfer; the programmer drops a packet still on its way.
    if (!ok) {
      transfer_ = Transfer::kNone;
      return false;
    }
    if (answered + 1 < packets.size()) {
      // The last data packet may be short, hence the minimum: 40 words are reported as 32 and then
      // 40. The answer to the end packet brings no new words.
      tell(qf::TransferProgress::Stage::kUnits,
           std::min(words.size(), (answered + 1) * kPacketWords));
    }
  }
  transfer_ = Transfer::kNone;
  tell(qf::TransferProgress::Stage::kFinished, words.size());
  return true;
}

void ProgrammerClient::EndTransfer() {
  const Transfer open = transfer_;
  // Cleared first, so that a second call finds nothing to end.
  transfer_ = Transfer::kNone;
  if (open == Transfer::kReceiving) {
    // Data still arriving would otherwise be taken for the answer to PWROFF.
    if (Send("\n")) DrainQuiet(milliseconds(100));
    return;
  }
  if (open != Transfer::kWriting) return;
  // The answers still to come first; anything but OK ended the transfer.
  for (; unanswered_ > 0; --unanswered_) {
    const auto line = ReadLine(link_.Now() + kByteWait, kByteWait);
    if (!line || TrimBlanks(*line) != "OK") return;
  }
  // If the end packet was already sent, its OK was among the answers read above.
  if (!endSent_ && Send(std::string(1, '\0'))) AwaitOk("end of data", CommandDeadline());
}

void ProgrammerClient::PowerOff(bool waitForAnswer) {
  // The closing exchange can set problem_ itself; the caller must still find the reason the run
  // failed.
  const std::string saved = problem_;
  if (waitForAnswer) {
    // Has to precede EndTransfer, whose waits a pending stop request would otherwise cut short.
    link_.AllowClosingExchange();
    EndTransfer();
  }
  if (link_.SendText("PWROFF\n") && waitForAnswer) AwaitOk("PWROFF", link_.Now() + kByteWait);
  problem_ = saved;
}

}  // namespace quillpic
