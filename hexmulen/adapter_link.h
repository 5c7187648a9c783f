// The character protocol of the MCS51 programmer firmware on the Arduino.
// The adapter has no flow control: the flasher paces it with fixed pauses after
// commands, address digits, data bytes and page starts, so the pauses are as
// much a part of the protocol as the characters. Nothing here prints: a write
// and a read report how far they have come, and the caller says it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "common/byte_link.h"
#include "common/transfer_progress.h"
#include "hexmulen/flash_image.h"

namespace hexmulen {

// The adapter stopped answering or the line went away; the run cannot go on.
class AdapterError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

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
  void DrainInput();
  // Waits until the adapter has answered something, without reading it.
  void WaitForAnswer();
  void SendHexByte(std::uint8_t value);
  void SendAddress(std::uint16_t address);
  // The target's device code, or kNoAnswer.
  std::uint8_t IdentifyTarget();
  void ResetTarget();
  // Takes the answer to the restart, which comes some 12 ms after it: left on the line, it
  // would reach the next program to open the port (a verify started right after a write)
  // in front of the answer to its identification.
  void AwaitRestart();
  // Erases the chip and writes addresses 0000..lastAddress. The write starts its
  // clock once the chip is erased.
  void WriteFlash(const FlashImage& image, std::uint16_t lastAddress, std::uint8_t deviceCode,
                  const ProgressReport& report);
  // Reads the whole chip; the adapter tells its size first. The read's clock
  // starts with the read command.
  std::vector<std::uint8_t> ReadFlash(const ProgressReport& report);

  // At least duration from now: see the definition.
  void Pause(std::chrono::milliseconds duration);
  void Purge();

 private:
  // Characters the adapter owes a write, and when it last sent one.
  struct EchoCount {
    std::size_t Due = 0;
    std::size_t Received = 0;
    qf::ByteLink::Clock::time_point LastHeard;
  };

  void Send(std::span<const std::uint8_t> bytes);
  void Send(std::uint8_t byte) { Send(std::span(&byte, 1)); }
  void TakeEcho(EchoCount& echoes, std::chrono::milliseconds timeout);
  void ThrowIfLinkFailed();
  // Next non-zero byte within the answer limit, or nothing.
  std::optional<std::uint8_t> ReceiveAnswer();

  qf::ByteLink& link_;
  AdapterLimits limits_;
};

}  // namespace hexmulen
