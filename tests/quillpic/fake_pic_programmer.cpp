// fake_pic_programmer: plays the Arduino's PIC programmer firmware on a pseudo-terminal, with a
// PIC16F628A in its socket, for what the bench (the real firmware on the simulated Uno) cannot
// make: an erase that answers PENDING, version queries left unanswered or answered by another
// protocol, a paced line, and a log of each command and packet to see where a run was cut.
// The chips, device choices and refusals are the bench's.
//
// Usage: fake_pic_programmer [options]
//   On start it prints one line "PTY /dev/pts/N": the port to give quillpic. It serves run
//   after run on that path (its own slave side stays open, and the chip keeps what was
//   written) until SIGTERM or SIGINT or its time limit, then exits with status 0.
//
// Options:
//   --version-reply TEXT answer to PROGRAM_PIC_VERSION (default "ProgramPIC 1.0")
//   --ignore-queries N   leave the first N version queries unanswered (a booting Arduino)
//   --erase-ms N         ERASE takes N ms, with a PENDING line every 500 ms
//   --baud N             pace both directions as a line of N baud would (default: unpaced)
//   --log FILE           one line per command as it comes: "CMD <line>", "PKT <bytes>", "END"
//   --time-limit S       end by itself after S seconds (default 120)
//
// Protocol played: one reply per non-blank line (CR, LF or CRLF end a line; at most 64
// characters count; upper-cased; blanks separate fields); replies end in CRLF. DEVICE,
// READBIN (packets of at most 64 bytes, words low byte first, then a zero-length packet),
// WRITE, WRITEBIN (packets answered OK/ERROR, LF bytes before the first one dropped, a
// zero-length packet ends it), ERASE, PWROFF; anything else NOTSUPPORTED. Writes to 2004-2006
// are skipped.
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/stand_in.h"

namespace {

using Clock = std::chrono::steady_clock;

volatile sig_atomic_t stopRequested = 0;

const char* const kName = "fake_pic_programmer";

[[noreturn]] void Die(const std::string& message) { qf::test::GiveUp(kName, message); }

std::string Hex4(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

struct Range {
  std::uint32_t First = 0, Last = 0;
  bool Contains(std::uint32_t a) const { return a >= First && a <= Last; }
};

// The PIC16F628A's answer to DEVICE, and its memories.
constexpr std::uint16_t kDeviceId = 0x1066;
constexpr Range kProgram{0, 0x7FF};
constexpr Range kConfig{0x2000, 0x2007};
constexpr Range kData{0x2100, 0x217F};

struct Options {
  std::string VersionReply = "ProgramPIC 1.0";
  int IgnoreQueries = 0;
  int EraseMs = 0;
  long Baud = 0;
  std::string LogFile;
  double TimeLimitS = 120;
};

Options ParseOptions(int argc, char** argv) {
  Options options;
  qf::test::StandInOptions line(kName);
  line.Text("--version-reply", options.VersionReply);
  line.Value("--ignore-queries", options.IgnoreQueries);
  line.Value("--erase-ms", options.EraseMs);
  line.Value("--baud", options.Baud);
  line.Text("--log", options.LogFile);
  line.Value("--time-limit", options.TimeLimitS);
  line.Parse(argc, argv);
  return options;
}

// The chip in the socket: what its memories hold, erased cells implied.
class Chip {
 public:
  std::uint16_t Read(std::uint32_t address) const {
    if (address == 0x2006) return kDeviceId;
    const auto it = words_.find(address);
    if (it != words_.end()) return it->second;
    return kData.Contains(address) ? 0x00FF : 0x3FFF;
  }

  void Write(std::uint32_t address, std::uint16_t word) {
    // Reserved and ID words: accepted and left alone.
    if (address >= 0x2004 && address <= 0x2006) return;
    words_[address] = kData.Contains(address) ? word & 0xFF : word & 0x3FFF;
  }

  void Erase() { words_.clear(); }

 private:
  std::map<std::uint32_t, std::uint16_t> words_;
};

class Programmer {
 public:
  Programmer(const Options& options, int fd, FILE* log) : options_(options), fd_(fd), log_(log) {
    if (options.Baud > 0) byteTime_ = std::chrono::microseconds(10'000'000 / options.Baud);
  }

  void Receive(const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      // The byte arrives no sooner than the line could carry it.
      rxClock_ = std::max(Clock::now(), rxClock_) + byteTime_;
      TakeByte(bytes[i]);
    }
  }

 private:
  enum class Mode { kText, kFirstPacket, kPacketLength, kPacketData };

  void Log(const std::string& text) {
    if (!log_) return;
    std::fprintf(log_, "%s\n", text.c_str());
    std::fflush(log_);
  }

  void Send(const std::string& bytes) {
    std::this_thread::sleep_until(rxClock_);
    txClock_ = std::max(Clock::now(), txClock_);
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t put = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (put > 0) {
        done += static_cast<std::size_t>(put);
      } else if (put < 0 && errno != EINTR && errno != EAGAIN) {
        return;
      } else {
        struct pollfd pfd {
          fd_, POLLOUT, 0
        };
        ::poll(&pfd, 1, 10);
      }
    }
    txClock_ += byteTime_ * static_cast<long>(bytes.size());
    std::this_thread::sleep_until(txClock_);
  }

  void Line(const std::string& text) { Send(text + "\r\n"); }

  void TakeByte(std::uint8_t byte) {
    switch (mode_) {
      case Mode::kText:
        if (byte == '\r' || byte == '\n') {
          EndOfLine();
        } else if (line_.size() < 64) {
          line_ += static_cast<char>(std::toupper(byte));
        }
        return;
      case Mode::kFirstPacket:
        if (byte == '\n') return;  // the LF of a CRLF that ended the header
        [[fallthrough]];
      case Mode::kPacketLength:
        if (byte == 0) {
          Log("END");
          mode_ = Mode::kText;
          Line("OK");
          return;
        }
        packetLength_ = byte;
        packet_.clear();
        mode_ = Mode::kPacketData;
        return;
      case Mode::kPacketData:
        packet_.push_back(byte);
        if (packet_.size() == packetLength_) EndOfPacket();
        return;
    }
  }

  void EndOfPacket() {
    Log("PKT " + std::to_string(packet_.size()));
    const std::size_t usable = std::min<std::size_t>(packet_.size(), 64) & ~std::size_t{1};
    std::vector<std::uint16_t> words;
    for (std::size_t i = 0; i < usable; i += 2)
      words.push_back(static_cast<std::uint16_t>(packet_[i] | packet_[i + 1] << 8));
    const bool ok = WriteWords(writeAddress_, words);
    writeAddress_ += static_cast<std::uint32_t>(words.size());
    mode_ = ok ? Mode::kPacketLength : Mode::kText;
    Line(ok ? "OK" : "ERROR");
  }

  void EndOfLine() {
    std::string text = line_;
    line_.clear();
    std::vector<std::string> fields;
    std::string field;
    for (const char c : text + " ") {
      if (c == ' ' || c == '\t') {
        if (!field.empty()) fields.push_back(field);
        field.clear();
      } else {
        field += c;
      }
    }
    if (fields.empty()) return;
    std::string joined;
    for (const auto& f : fields) joined += (joined.empty() ? "" : " ") + f;
    Log("CMD " + joined);
    Dispatch(fields);
  }

  // The area of the chip that holds address, once DEVICE has found it.
  std::optional<Range> AreaOf(std::uint32_t address) const {
    if (!identified_) return std::nullopt;
    for (const Range& r : {kProgram, kConfig, kData}) {
      if (r.Contains(address)) return r;
    }
    return std::nullopt;
  }

  static std::optional<std::uint32_t> ParseHex(const std::string& text) {
    if (text.empty() || text.size() > 8) return std::nullopt;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 16);
    if (*end != '\0') return std::nullopt;
    return static_cast<std::uint32_t>(value);
  }

  // "A" or "A-B" inside one area.
  std::optional<Range> ParseReadRange(const std::string& text) const {
    const auto dash = text.find('-');
    const auto first = ParseHex(text.substr(0, dash));
    const auto last = dash == std::string::npos ? first : ParseHex(text.substr(dash + 1));
    if (!first || !last || *last < *first) return std::nullopt;
    const auto area = AreaOf(*first);
    if (!area || !area->Contains(*last)) return std::nullopt;
    return Range{*first, *last};
  }

  bool WriteWords(std::uint32_t address, const std::vector<std::uint16_t>& words) {
    const auto area = AreaOf(address);
    if (!area) return false;
    for (std::size_t i = 0; i < words.size(); ++i) {
      const std::uint32_t at = address + static_cast<std::uint32_t>(i);
      if (!area->Contains(at)) return false;  // words up to the end are written
      chip_.Write(at, words[i]);
    }
    return true;
  }

  void DeviceFields() {
    Line("DeviceID: " + Hex4(kDeviceId));
    Line("DeviceName: pic16f628a");
    Line("ProgramRange: " + Hex4(kProgram.First) + "-" + Hex4(kProgram.Last));
    Line("ConfigRange: " + Hex4(kConfig.First) + "-" + Hex4(kConfig.Last));
    Line("DataRange: " + Hex4(kData.First) + "-" + Hex4(kData.Last));
    Line("ConfigWord: " + Hex4(chip_.Read(0x2007)));
    Line(".");
  }

  void Dispatch(const std::vector<std::string>& f) {
    const std::string& command = f[0];
    if (command == "PROGRAM_PIC_VERSION") {
      if (ignored_ < options_.IgnoreQueries) {
        ++ignored_;
        return;
      }
      Line(options_.VersionReply);
    } else if (command == "DEVICE") {
      identified_ = true;
      Line("OK");
      DeviceFields();
    } else if (command == "READBIN" && f.size() == 2) {
      const auto range = ParseReadRange(f[1]);
      if (!range) return Line("ERROR");
      Line("OK");
      std::string packet;
      for (std::uint32_t a = range->First;; ++a) {
        const std::uint16_t w = chip_.Read(a);
        packet += static_cast<char>(w & 0xFF);
        packet += static_cast<char>(w >> 8);
        if (packet.size() == 64 || a == range->Last) {
          Send(std::string(1, static_cast<char>(packet.size())) + packet);
          packet.clear();
        }
        if (a == range->Last) break;
      }
      Send(std::string(1, '\0'));
    } else if (command == "WRITE" && f.size() >= 3) {
      const auto address = ParseHex(f[1]);
      std::vector<std::uint16_t> words;
      for (std::size_t i = 2; i < f.size(); ++i) {
        const auto w = ParseHex(f[i]);
        if (!w || *w > 0xFFFF) return Line("ERROR");
        words.push_back(static_cast<std::uint16_t>(*w));
      }
      Line(address && WriteWords(*address, words) ? "OK" : "ERROR");
    } else if (command == "WRITEBIN" && f.size() == 2) {
      const auto address = ParseHex(f[1]);
      if (!address || !AreaOf(*address)) return Line("ERROR");
      writeAddress_ = *address;
      mode_ = Mode::kFirstPacket;
      Line("OK");
    } else if (command == "ERASE" && f.size() == 1) {
      for (int waited = 0; waited < options_.EraseMs; waited += 500) {
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::min(500, options_.EraseMs - waited)));
        Line("PENDING");
      }
      chip_.Erase();
      Line("OK");
    } else if (command == "PWROFF") {
      Line("OK");
    } else {
      Line("NOTSUPPORTED");
    }
  }

  const Options& options_;
  int fd_;
  FILE* log_;
  Chip chip_;
  bool identified_ = false;
  Mode mode_ = Mode::kText;
  std::string line_;
  std::size_t packetLength_ = 0;
  std::vector<std::uint8_t> packet_;
  std::uint32_t writeAddress_ = 0;
  int ignored_ = 0;
  std::chrono::microseconds byteTime_{0};
  Clock::time_point rxClock_{};
  Clock::time_point txClock_{};
};

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  qf::test::CatchStopSignals(&stopRequested);
  qf::test::StandInTerminal terminal(kName);
  const int master = terminal.Master();

  FILE* log = nullptr;
  if (!options.LogFile.empty()) {
    log = std::fopen(options.LogFile.c_str(), "w");
    if (!log) Die("cannot write " + options.LogFile);
  }
  terminal.Announce();

  Programmer programmer(options, master, log);
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(options.TimeLimitS));
  while (!stopRequested && Clock::now() < end) {
    struct pollfd pfd {
      master, POLLIN, 0
    };
    if (::poll(&pfd, 1, 100) <= 0) continue;
    std::uint8_t buffer[256];
    const ssize_t got = ::read(master, buffer, sizeof buffer);
    if (got > 0) programmer.Receive(buffer, static_cast<std::size_t>(got));
  }
  if (log) std::fclose(log);
  return 0;
}
