/*
 * Turns command lines and binary packets into bytes on the port, and the replies back into lines
 * and words. Text replies go through Line, which both Command and Body call; the READBIN and
 * WRITEBIN transfers open with a Command and then switch to length-prefixed packets. Line and the
 * packet reader share pending_ and ask the port for no more than they still need, so a text answer
 * never swallows the packet bytes behind it.
 */
#include "tests/pic16f/programmer_link.h"

#include <cstdio>

namespace qf::test {
namespace {

using namespace std::chrono_literals;

std::string Hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
  return text;
}

}  // namespace

// The timeout restarts with each byte received. On nullopt the unfinished line stays in pending_
// and the next call goes on with it.
std::optional<std::string> ProgrammerLink::Line(std::chrono::milliseconds timeout) {
  for (;;) {
    const std::size_t end = pending_.find("\r\n");
    if (end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 2);
      return line;
    }
    const std::string more = port_.Receive(1, timeout);
    if (more.empty()) {
      return std::nullopt;
    }
    pending_ += more;
  }
}

// Each PENDING grants the firmware a fresh timeout, so a long operation can outlast a single one.
std::string ProgrammerLink::Command(const std::string& line, std::chrono::milliseconds timeout) {
  port_.Send(line + "\n");
  for (;;) {
    const auto answer = Line(timeout);
    if (!answer) {
      return "";
    }
    if (*answer != "PENDING") {
      return *answer;
    }
  }
}

std::optional<std::vector<std::string>> ProgrammerLink::Body() {
  std::vector<std::string> lines;
  for (;;) {
    const auto line = Line();
    if (!line) {
      return std::nullopt;
    }
    if (*line == ".") {
      return lines;
    }
    lines.push_back(*line);
  }
}

std::optional<std::vector<std::uint16_t>> ProgrammerLink::ReadBin(std::uint16_t first,
                                                                  std::uint16_t last) {
  if (Command("READBIN " + Hex4(first) + "-" + Hex4(last)) != "OK") {
    return std::nullopt;
  }
  const std::size_t wanted = static_cast<std::size_t>(last - first + 1);
  std::vector<std::uint16_t> words;
  // Returns fewer than count bytes once the port stays silent for 3 s; callers tell failure by the
  // size.
  auto take = [this](std::size_t count) {
    while (pending_.size() < count) {
      const std::string more = port_.Receive(count - pending_.size(), 3s);
      if (more.empty()) {
        break;
      }
      pending_ += more;
    }
    const std::string bytes = pending_.substr(0, count);
    pending_.erase(0, bytes.size());
    return bytes;
  };
  for (;;) {
    const std::string length = take(1);
    if (length.size() != 1) {
      return std::nullopt;
    }
    const auto count = static_cast<std::uint8_t>(length[0]);
    if (count == 0) {
      break;
    }
    const std::string bytes = take(count);
    if (bytes.size() != count || count % 2 || count > 64) {
      return std::nullopt;
    }
    // Words come low byte first: 34 12 gives 0x1234. The casts to uint8_t keep a signed char such
    // as 0xFF from spreading ones into the high byte.
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
      words.push_back(static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                                 static_cast<std::uint8_t>(bytes[i + 1]) << 8));
    }
  }
  if (words.size() != wanted) {
    return std::nullopt;
  }
  return words;
}

bool ProgrammerLink::WriteBin(std::uint16_t address, const std::vector<std::uint16_t>& words,
                              bool force) {
  if (Command("WRITEBIN " + std::string(force ? "FORCE " : "") + Hex4(address)) != "OK") {
    return false;
  }
  // 40 words go out as packets of 32 and 8 words (length bytes 64 and 16), then a zero length byte
  // that ends the transfer. The at < size test also keeps the unsigned subtraction from wrapping.
  for (std::size_t at = 0;; at += 32) {
    const std::size_t count = at < words.size() ? std::min<std::size_t>(32, words.size() - at) : 0;
    std::string packet(1, static_cast<char>(2 * count));
    for (std::size_t i = at; i < at + count; ++i) {
      packet += static_cast<char>(words[i] & 0xFF);
      packet += static_cast<char>(words[i] >> 8);
    }
    port_.Send(packet);
    // The last, empty packet's answer comes after the read-back of collected blocks.
    if (Line(count ? 5s : 30s) != "OK") {
      return false;
    }
    if (count == 0) {
      break;
    }
  }
  return true;
}

bool ProgrammerLink::Write(std::uint16_t address, const std::vector<std::uint16_t>& words,
                           bool force) {
  std::string line = "WRITE " + std::string(force ? "FORCE " : "") + Hex4(address);
  for (const std::uint16_t word : words) {
    line += " " + Hex4(word);
  }
  return Command(line) == "OK";
}

}  // namespace qf::test
