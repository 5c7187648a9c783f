// fake_mcs_adapter: plays the Arduino's MCS51 programmer firmware on a
// pseudo-terminal, so that the real hexmulen can be run against it.
//
// Usage: fake_mcs_adapter [options]
//   On start it prints one line "PTY /dev/pts/N" on standard output: the path
//   to give hexmulen as its port. It serves run after run on that path (it
//   keeps its own slave side open) until SIGTERM or SIGINT, its time limit, or
//   a hang-up it was told to fake; then it writes its --save and --log files
//   and exits with status 0.
//
// Options:
//   --signature XY          the two characters that answer '8' (default 52);
//                           any two characters, e.g. 73, 99 or 1A
//   --silent                answer nothing at all
//   --one-char              answer '8' with its first character only
//   --mute-after-identify   answer '8', then nothing more (no echoes)
//   --answer-delay-ms N     send every answer N ms late (a slow adapter)
//   --hangup-after N        close the pseudo-terminal and end after the Nth
//                           data byte of a write (an unplugged adapter)
//   --freeze-after N        take and answer nothing more after the Nth data
//                           byte of a write (a firmware that hangs)
//   --size HHHH             chip size that '7' reports, in hex (default by
//                           signature: 23 0800, 43 1000, 51 1000, 52 2000,
//                           73 3000, anything else 2000)
//   --image FILE            raw bytes the chip holds at start (default all FF)
//   --save FILE             at the end, the chip's bytes from 0000 up to the
//                           highest address ever written, raw
//   --log FILE              at the end, one line per received byte:
//                           "<CLOCK_MONOTONIC nanoseconds> <byte as 2 hex digits>"
//   --time-limit S          end by itself after S seconds (default 60)
//
// Protocol played: '8' answers the signature; '1' answers one character and
// erases (all FF); '3' takes and echoes four hex digits, the end address; '4'
// answers one character; '6' takes and echoes two hex digits per byte from
// 0000 to the end address and stores them; '7' answers the size as four hex
// digits, then every byte of the chip as two. Other bytes are ignored.
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/stand_in.h"

namespace {

volatile sig_atomic_t stopRequested = 0;

std::int64_t MonotonicNs() {
  struct timespec ts {};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

const char* const kName = "fake_mcs_adapter";

[[noreturn]] void Die(const std::string& message) { qf::test::GiveUp(kName, message); }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string Hex(unsigned value, int digits) {
  static const char* kDigits = "0123456789ABCDEF";
  std::string text(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4)
    text[static_cast<std::size_t>(i)] = kDigits[value & 15];
  return text;
}

struct Options {
  std::string Signature = "52";
  bool Silent = false;
  bool OneChar = false;
  bool MuteAfterIdentify = false;
  int AnswerDelayMs = 0;
  long HangupAfter = -1;
  long FreezeAfter = -1;
  long Size = -1;
  std::string ImageFile, SaveFile, LogFile;
  double TimeLimitS = 60;
};

Options ParseOptions(int argc, char** argv) {
  Options options;
  qf::test::StandInOptions line(kName);
  line.Text("--signature", options.Signature);
  line.Flag("--silent", options.Silent);
  line.Flag("--one-char", options.OneChar);
  line.Flag("--mute-after-identify", options.MuteAfterIdentify);
  line.Value("--answer-delay-ms", options.AnswerDelayMs);
  line.Value("--hangup-after", options.HangupAfter);
  line.Value("--freeze-after", options.FreezeAfter);
  line.Value("--size", options.Size, 16);
  line.Text("--image", options.ImageFile);
  line.Text("--save", options.SaveFile);
  line.Text("--log", options.LogFile);
  line.Value("--time-limit", options.TimeLimitS);
  line.Parse(argc, argv);
  if (options.Signature.size() != 2) Die("--signature takes two characters");
  if (options.Size < 0) {
    const std::string& s = options.Signature;
    options.Size = s == "23"                  ? 0x800
                   : (s == "43" || s == "51") ? 0x1000
                   : s == "73"                ? 0x3000
                                              : 0x2000;
  }
  return options;
}

class Adapter {
 public:
  explicit Adapter(const Options& options) : options_(options), memory_(0x10000, 0xFF) {
    if (!options.ImageFile.empty()) {
      std::ifstream in(options.ImageFile, std::ios::binary);
      if (!in) Die("cannot read " + options.ImageFile);
      std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
      std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), memory_.size()),
                  memory_.begin());
    }
  }

  // Takes one received byte; returns false when the adapter should hang up.
  bool Take(std::uint8_t byte, std::int64_t now) {
    log_.push_back({now, byte});
    if (frozen_) return true;
    switch (state_) {
      case State::Idle:
        return TakeCommand(byte, now);
      case State::EndAddress:
        Answer(std::string(1, static_cast<char>(byte)), now);
        digits_ += static_cast<char>(byte);
        if (digits_.size() == 4) {
          endAddress_ = static_cast<unsigned>(std::strtoul(digits_.c_str(), nullptr, 16));
          state_ = State::Idle;
        }
        return true;
      case State::Data:
        Answer(std::string(1, static_cast<char>(byte)), now);
        digits_ += static_cast<char>(byte);
        if (digits_.size() < 2) return true;
        {
          const int high = HexValue(digits_[0]);
          const int low = HexValue(digits_[1]);
          memory_[address_] = static_cast<std::uint8_t>(high < 0 || low < 0 ? 0 : high * 16 + low);
        }
        highestWritten_ = std::max<long>(highestWritten_, address_);
        digits_.clear();
        ++dataBytes_;
        if (options_.HangupAfter >= 0 && dataBytes_ >= options_.HangupAfter) return false;
        if (options_.FreezeAfter >= 0 && dataBytes_ >= options_.FreezeAfter) frozen_ = true;
        if (address_ >= endAddress_) {
          state_ = State::Idle;
        } else {
          ++address_;
        }
        return true;
    }
    return true;
  }

  // Answers due by now, in order.
  std::string DueOutput(std::int64_t now) {
    std::string due;
    while (!outbox_.empty() && outbox_.front().DueNs <= now) {
      due += outbox_.front().Text;
      outbox_.pop_front();
    }
    return due;
  }
  // Nanoseconds until the next answer is due, or -1.
  std::int64_t NextDueNs() const { return outbox_.empty() ? -1 : outbox_.front().DueNs; }

  void WriteFiles() const {
    if (!options_.SaveFile.empty()) {
      std::ofstream out(options_.SaveFile, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(memory_.data()), highestWritten_ + 1);
    }
    if (!options_.LogFile.empty()) {
      std::FILE* out = std::fopen(options_.LogFile.c_str(), "w");
      if (!out) return;
      for (const auto& entry : log_) std::fprintf(out, "%" PRId64 " %02X\n", entry.Ns, entry.Byte);
      std::fclose(out);
    }
  }

 private:
  enum class State { Idle, EndAddress, Data };
  struct LogEntry {
    std::int64_t Ns;
    std::uint8_t Byte;
  };
  struct Pending {
    std::int64_t DueNs;
    std::string Text;
  };

  bool TakeCommand(std::uint8_t byte, std::int64_t now) {
    switch (byte) {
      case '8':
        Answer(options_.OneChar ? options_.Signature.substr(0, 1) : options_.Signature, now);
        if (options_.MuteAfterIdentify) muted_ = true;
        break;
      case '1':
        Answer("E", now);
        std::fill(memory_.begin(), memory_.end(), 0xFF);
        break;
      case '3':
        state_ = State::EndAddress;
        digits_.clear();
        break;
      case '4':
        Answer("R", now);
        break;
      case '6':
        state_ = State::Data;
        address_ = 0;
        digits_.clear();
        break;
      case '7': {
        std::string answer = Hex(static_cast<unsigned>(options_.Size), 4);
        for (long i = 0; i < options_.Size; ++i)
          answer += Hex(memory_[static_cast<std::size_t>(i)], 2);
        Answer(answer, now);
        break;
      }
      default:
        break;
    }
    return true;
  }

  void Answer(const std::string& text, std::int64_t now) {
    if (options_.Silent || muted_ || frozen_ || text.empty()) return;
    outbox_.push_back({now + std::int64_t{options_.AnswerDelayMs} * 1000000, text});
  }

  const Options& options_;
  std::vector<std::uint8_t> memory_;
  std::vector<LogEntry> log_;
  std::deque<Pending> outbox_;
  State state_ = State::Idle;
  std::string digits_;
  unsigned endAddress_ = 0;
  unsigned address_ = 0;
  long highestWritten_ = -1;
  long dataBytes_ = 0;
  bool muted_ = false;
  bool frozen_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  Adapter adapter(options);

  qf::test::CatchStopSignals(&stopRequested);
  qf::test::StandInTerminal terminal(kName);
  const int master = terminal.Master();
  terminal.Announce();

  const std::int64_t endNs = MonotonicNs() + static_cast<std::int64_t>(options.TimeLimitS * 1e9);
  std::string unsent;
  bool running = true;
  while (running && !stopRequested) {
    std::int64_t now = MonotonicNs();
    if (now >= endNs) break;
    unsent += adapter.DueOutput(now);
    std::int64_t waitNs = std::min<std::int64_t>(endNs - now, 100000000);
    if (const std::int64_t due = adapter.NextDueNs(); due >= 0)
      waitNs = std::min(waitNs, std::max<std::int64_t>(0, due - now));
    struct pollfd pfd {
      master, static_cast<short>(POLLIN | (unsent.empty() ? 0 : POLLOUT)), 0
    };
    const int timeoutMs = static_cast<int>((waitNs + 999999) / 1000000);
    if (poll(&pfd, 1, timeoutMs) < 0) continue;  // EINTR: a stop signal, checked above
    if (pfd.revents & POLLIN) {
      std::uint8_t bytes[4096];
      const ssize_t got = read(master, bytes, sizeof bytes);
      now = MonotonicNs();
      for (ssize_t i = 0; i < got && running; ++i) running = adapter.Take(bytes[i], now);
    }
    if (!unsent.empty() && running) {
      const ssize_t put = write(master, unsent.data(), unsent.size());
      if (put > 0) unsent.erase(0, static_cast<std::size_t>(put));
    }
  }
  // Closing both sides is what an unplugged adapter looks like to the flasher.
  terminal.Close();
  adapter.WriteFiles();
  return 0;
}
