// The character protocol of the MCS51 programmer firmware on the Arduino.
// The adapter has no flow control: the flasher paces it with fixed pauses after
// commands, address digits, data bytes and page starts, so the pauses are as
// much a part of the protocol as the characters. Nothing here prints: a write
// and a read report how far they have come, and the caller says it.
//
// Failures are values, as in common/byte_link.h below and quillpic's client: a call that
// can fail says so (false, or nothing) and Problem() says why. The run cannot go on after
// one: the adapter stopped answering or the line went away.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/byte_link.h"
#include "common/transfer_progress.h"
#include "hexmulen/flash_image.h"

namespace hexmulen {

// A write reports each byte once echoed, a read each byte received (contract in
// common/transfer_progress.h).
using qf::ProgressReport;
using qf::TransferProgress;

struct AdapterLimits {
  // Longest silence accepted where an answer is due (after an address, while
  // streaming data, while reading the chip).
  std::chrono::milliseconds Answer{3000};
  // An adapter that keeps sending would keep a drain going for ever. The longest the
  // firmware sends unasked is a 12 KiB read, about 2.3 s.
  int DrainPauses = 64;
};

class AdapterLink {
 public:
  explicit AdapterLink(qf::ByteLink& link, AdapterLimits limits = {});

  // Discards whatever the adapter has sent, until 200 ms pass without a byte, so
  // that bytes still on their way are caught as well.
  bool DrainInput();
  // Waits until the adapter has answered something, without reading it.
  bool WaitForAnswer();
  bool SendHexByte(std::uint8_t value);
  bool SendAddress(std::uint16_t address);
  // The target's device code, or kNoAnswer; nothing when the line failed.
  std::optional<std::uint8_t> IdentifyTarget();
  bool ResetTarget();
  // Takes the answer to the restart, which comes some 12 ms after it: left on the line, it
  // would reach the next program to open the port (a verify started right after a write)
  // in front of the answer to its identification.
  void AwaitRestart();
  // Erases the chip and writes addresses 0000..lastAddress. The write starts its
  // clock once the chip is erased.
  bool WriteFlash(const FlashImage& image, std::uint16_t lastAddress, std::uint8_t deviceCode,
                  const ProgressReport& report);
  // Reads the whole chip; the adapter tells its size first. The read's clock
  // starts with the read command.
  std::optional<std::vector<std::uint8_t>> ReadFlash(const ProgressReport& report);

  // At least duration from now: see the definition.
  void Pause(std::chrono::milliseconds duration);
  void Purge();

  // Why the last call that failed did, for the user.
  const std::string& Problem() const { return problem_; }

 private:
  // Characters the adapter owes a write, and when it last sent one.
  struct EchoCount {
    std::size_t Due = 0;
    std::size_t Received = 0;
    qf::ByteLink::Clock::time_point LastHeard;
  };

  // Always false, for `return Fail(...)`.
  bool Fail(std::string problem);
  // False, with the reason kept, once the line has failed.
  bool LinkHolds();
  bool Send(std::span<const std::uint8_t> bytes);
  bool Send(std::uint8_t byte) { return Send(std::span(&byte, 1)); }
  bool TakeEcho(EchoCount& echoes, std::chrono::milliseconds timeout);
  // The next non-zero byte within the answer limit; nothing when none came or the line failed
  // (LinkHolds() tells which).
  std::optional<std::uint8_t> ReceiveAnswer();

  qf::ByteLink& link_;
  AdapterLimits limits_;
  std::string problem_;
};

}  // namespace hexmulen
