// The character protocol of the MCS51 programmer firmware on the Arduino.
// The adapter has no flow control: the flasher paces it with fixed pauses after
// commands, address digits, data bytes and page starts, so the pauses are as
// much a part of the protocol as the characters.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <stdexcept>
#include <vector>

#include "flash_image.hpp"
#include "link.hpp"

namespace hexmulen {

// The adapter stopped answering or the line went away; the run cannot go on.
class AdapterError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct AdapterLimits {
  // Longest silence accepted where an answer is due (after an address, while
  // streaming data, while reading the chip).
  std::chrono::milliseconds answer{3000};
  // An adapter that keeps sending would keep a drain going for ever.
  int drainedBytes = 64;
};

class AdapterLink {
 public:
  // Called as the bytes of a read come in: (bytes so far, total bytes).
  using ReadProgress = std::function<void(std::size_t, std::size_t)>;

  explicit AdapterLink(Link& link, AdapterLimits limits = {});

  // Discards whatever the adapter has sent, 200 ms per byte so that bytes still
  // on their way are caught as well.
  void DrainInput();
  // Waits until the adapter has answered something, without reading it.
  void WaitForAnswer();
  void SendHexByte(std::uint8_t value);
  void SendAddress(std::uint16_t address);
  // The target's device code, or kNoAnswer.
  std::uint8_t IdentifyTarget();
  void ResetTarget();
  // Erases the chip and writes addresses 0000..lastAddress; prints the byte
  // count, the time and the closing line on out.
  void WriteFlash(const FlashImage& image, std::uint16_t lastAddress, std::uint8_t deviceCode,
                  std::ostream& out);
  // Reads the whole chip; the adapter tells its size first.
  std::vector<std::uint8_t> ReadFlash(const ReadProgress& progress);

  // At least duration from now: see the definition.
  void Pause(std::chrono::milliseconds duration);
  void Purge();

  Link::Clock::time_point Now() { return link_.Now(); }

 private:
  // Characters the adapter owes a write, and when it last sent one.
  struct EchoCount {
    std::size_t due = 0;
    std::size_t received = 0;
    Link::Clock::time_point lastHeard;
  };

  void Send(std::uint8_t byte);
  void TakeEcho(EchoCount& echoes, std::chrono::milliseconds timeout);
  void ThrowIfLinkFailed();
  // Next non-zero byte within the answer limit, or nothing.
  std::optional<std::uint8_t> ReceiveAnswer();

  Link& link_;
  AdapterLimits limits_;
};

// Seconds with two decimals, as the time lines show them.
std::string SecondsText(Link::Clock::duration elapsed);

}  // namespace hexmulen
