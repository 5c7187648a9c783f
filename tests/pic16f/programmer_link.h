// The host's end of the PIC programmer's line protocol on a bench's port: command lines,
// answers with PENDING skipped, READBIN and WRITEBIN packets. Time-outs count the bench's
// simulated time, so a busy machine slows the bench and the test alike.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/bench_process.h"
#include "tests/support/serial_client.h"

namespace qf::test {

class ProgrammerLink {
 public:
  explicit ProgrammerLink(const BenchProcess& bench)
      : port_(bench.Port(), bench.Clock(), qf::test::kPicFirmwareLine) {}

  bool IsOpen() const { return port_.IsOpen(); }
  void Send(const std::string& bytes) { port_.Send(bytes); }
  // Up to count bytes as they come within timeout.
  std::string Receive(std::size_t count, std::chrono::milliseconds timeout) {
    return port_.Receive(count, timeout);
  }
  // The next line without its CRLF; nullopt when none ends within timeout.
  std::optional<std::string> Line(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Sends line, skips PENDING lines, returns the answer ("" when none came).
  std::string Command(const std::string& line,
                      std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // The lines after an OK up to the "." line; nullopt when the "." never came.
  std::optional<std::vector<std::string>> Body();
  // READBIN first-last; nullopt on ERROR, a malformed packet or silence.
  std::optional<std::vector<std::uint16_t>> ReadBin(std::uint16_t first, std::uint16_t last);
  // WRITEBIN in packets of up to 32 words as the host sends them; true when every answer was OK.
  bool WriteBin(std::uint16_t address, const std::vector<std::uint16_t>& words, bool force = false);
  // One WRITE line.
  bool Write(std::uint16_t address, const std::vector<std::uint16_t>& words, bool force = false);

 private:
  SerialClient port_;
  std::string pending_;  // bytes received after the last line handed out
};

}  // namespace qf::test
