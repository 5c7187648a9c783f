/*
 * Finds out which firmware listens on a serial port by sending each known request at its own line
 * settings and searching the reply for an identity. ProbePort walks the list from ProbeSteps,
 * collects bytes and hands them all to FindIdentity after each one, which picks the frame or
 * text-line parser by step index. Both parsers end in ParseIdentity, which checks kind and
 * version. The step order and the cases in FindIdentity must therefore stay in line.
 */
#include "unoprobe/firmware_probe.h"

#include <cstdint>

namespace qf::probe {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr std::uint8_t kStkStart = 0x1B;
constexpr std::uint8_t kStkToken = 0x0E;
constexpr std::uint8_t kStkProbeCommand = 0x7D;

// After an answer, or none, the line is read until it is this long quiet, so that nothing
// meant for the probe reaches the next host.
constexpr milliseconds kQuiet{30};

bool IsVersion(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || c == '.')) return false;
  }
  return true;
}

// "<kind> <version>" with the kind the step expects.
std::optional<Identity> ParseIdentity(std::string_view text, std::string_view kind) {
  const auto space = text.find(' ');
  if (space == std::string_view::npos || text.substr(0, space) != kind) return std::nullopt;
  const std::string_view version = text.substr(space + 1);
  if (!IsVersion(version)) return std::nullopt;
  return Identity{std::string(kind), std::string(version)};
}

// An STK500v2 answer frame to the probe: 1B, sequence, size, 0E, 7D, 00, text, checksum.
std::optional<Identity> FindStkAnswer(std::string_view received) {
  // Noise may hold the start byte too, so a candidate that fails a check only moves the search to
  // the next one.
  for (std::size_t at = received.find(static_cast<char>(kStkStart)); at != std::string_view::npos;
       at = received.find(static_cast<char>(kStkStart), at + 1)) {
    const std::string_view frame = received.substr(at);
    // Later candidates would be shorter still, so the search can end here until more bytes arrive.
    if (frame.size() < 5) return std::nullopt;
    const std::size_t size =
        static_cast<std::uint8_t>(frame[2]) << 8 | static_cast<std::uint8_t>(frame[3]);
    // The body needs at least the command, a status and one character. For "stk500v2 1.0" the size
    // is 14, and the whole frame 20 bytes.
    if (static_cast<std::uint8_t>(frame[4]) != kStkToken || size < 3 || size > 64) continue;
    if (frame.size() < 5 + size + 1) continue;
    std::uint8_t sum = 0;
    // The checksum is the XOR of the bytes before it, so XOR over the whole frame, checksum
    // included, gives zero.
    for (std::size_t i = 0; i < 5 + size + 1; ++i) sum ^= static_cast<std::uint8_t>(frame[i]);
    if (sum != 0) continue;
    const std::string_view body = frame.substr(5, size);
    if (static_cast<std::uint8_t>(body[0]) != kStkProbeCommand || body[1] != 0) continue;
    return ParseIdentity(body.substr(2), "stk500v2");
  }
  return std::nullopt;
}

// A line "QF <kind> <version>" ended by CR LF.
std::optional<Identity> FindLineAnswer(std::string_view received, std::string_view kind) {
  const std::string prefix = "QF " + std::string(kind) + " ";
  const auto at = received.find(prefix);
  if (at == std::string_view::npos) return std::nullopt;
  const auto end = received.find("\r\n", at);
  // Without the line end the version may be cut short: "1." would already pass IsVersion.
  if (end == std::string_view::npos) return std::nullopt;
  // Skipping the three characters of "QF " leaves, for example, "mcs51 1.0".
  return ParseIdentity(received.substr(at + 3, end - at - 3), kind);
}

void ReadUntilQuiet(SerialPort& port, Clock::time_point limit) {
  // Stops at the first 30 ms without a byte; the limit bounds a line that never falls quiet.
  while (Clock::now() < limit && port.ReadByte(kQuiet)) {
  }
}

}  // namespace

std::vector<ProbeStep> ProbeSteps() {
  LineSettings stk;
  stk.Baud = 115200;
  LineSettings mcs = stk;
  mcs.TwoStopBits = true;
  LineSettings pic;
  pic.Baud = 19200;
  // The length is given because the zero in the size field would end a plain C string. Size 3
  // covers 7D 51 46, and 2D is the XOR of the eight bytes before it.
  const std::string stkFrame{"\x1B\x51\x00\x03\x0E\x7D\x51\x46\x2D", 9};
  return {{stk, stkFrame}, {mcs, "\x05"}, {pic, "\rQF_FIRMWARE\r\n"}};
}

std::optional<Identity> FindIdentity(std::size_t index, std::string_view received) {
  switch (index) {
    case 0:
      return FindStkAnswer(received);
    case 1:
      return FindLineAnswer(received, "mcs51");
    case 2:
      return FindLineAnswer(received, "pic16f");
    default:
      return std::nullopt;
  }
}

// An empty result with *problem left untouched means that no firmware answered; a port failure
// ends the whole probe at once and fills it.
std::optional<Identity> ProbePort(const std::string& path, milliseconds wait,
                                  std::optional<PortProblem>* problem) {
  const std::vector<ProbeStep> steps = ProbeSteps();
  for (std::size_t index = 0; index < steps.size(); ++index) {
    SerialPort port;
    if (auto failed = port.Open(path, steps[index].Line)) {
      *problem = std::move(failed);
      return std::nullopt;
    }
    // What the line held came before the probe: another firmware's chatter at another speed.
    port.DiscardInput();
    if (!port.Write(steps[index].Request)) {
      *problem = port.Failure();
      return std::nullopt;
    }
    const auto deadline = Clock::now() + wait;
    std::string received;
    std::optional<Identity> found;
    while (!found && Clock::now() < deadline) {
      const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
      // The cast rounds down, so in the last fraction of a millisecond left is 0; the wait is kept
      // at 1 ms or more.
      const auto byte = port.ReadByte(std::max(left, milliseconds(1)));
      if (!byte) {
        // No byte can mean a time-out or a broken port, and only Failure() tells them apart.
        if (auto failed = port.Failure()) {
          *problem = std::move(failed);
          return std::nullopt;
        }
        continue;
      }
      received.push_back(static_cast<char>(*byte));
      found = FindIdentity(index, received);
    }
    // The limit counts from here, so a step may take about twice the wait: up to 6 s when it is
    // 3000 ms.
    ReadUntilQuiet(port, Clock::now() + wait);
    if (found) return found;
  }
  return std::nullopt;
}

}  // namespace qf::probe
