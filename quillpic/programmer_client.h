// The host side of the PIC programmer's line protocol: text commands ending in LF, replies in
// lines (CR and NUL dropped, PENDING lines skipped), binary packets for bulk reads and writes.
// Every wait is bounded: 3 s for each next byte, and a limit for each whole command.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "quillpic/byte_link.h"

namespace quillpic {

class ProgrammerClient {
 public:
  // `baud` only sizes the time allowed for long transfers.
  ProgrammerClient(ByteLink& link, int baud);

  // Asks for the protocol version up to five times, a second each; true once a 1.x programmer
  // answered. A programmer of another major version is given up on at once.
  bool Connect();

  // Sends one command line; true when its final reply line is OK (PENDING lines skipped).
  bool Command(const std::string& line);
  // The lines that follow an OK, up to the line ".".
  std::optional<std::vector<std::string>> ReadBody();

  // Words first..last through READBIN.
  std::optional<std::vector<std::uint16_t>> ReadWords(std::uint32_t first, std::uint32_t last);
  // Words from `address` on: a block of exactly five words as WRITE (a first binary packet of
  // ten bytes would look like a line end), every other block as WRITEBIN in packets of 32
  // words, the next one sent before the answer to the last. `force` lets the programmer
  // overwrite the bits it otherwise preserves.
  bool WriteWords(std::uint32_t address, std::span<const std::uint16_t> words, bool force);

  // PWROFF, waiting at most 3 s for its answer when `waitForAnswer`. A transfer left open
  // (the run was interrupted) is ended first as the protocol ends it, so that no programmer
  // takes the command for data: a write gets its zero-length packet, a read a line end that
  // stops our firmware's flow (any other programmer takes it as a blank line).
  void PowerOff(bool waitForAnswer);

  // Why the last operation failed, for the user.
  const std::string& Problem() const { return problem_; }
  // Whether the last command's final reply came at all (as OK, ERROR or anything else), as
  // opposed to a silent or dead line.
  bool Answered() const { return answered_; }

 private:
  using Deadline = ByteLink::Clock::time_point;

  bool Send(std::string_view bytes);
  std::optional<std::uint8_t> ReceiveByte(Deadline deadline);
  // The next line, CR and NUL dropped; nothing on a timeout, a dead line or an over-long line.
  std::optional<std::string> ReadLine(Deadline deadline, std::chrono::milliseconds perByte);
  // Reads reply lines up to the first that is not PENDING; true when it is OK.
  bool AwaitOk(const std::string& what, Deadline deadline);
  Deadline CommandDeadline();
  // Drops input until the line has been quiet for `quiet` (late answers of the handshake).
  void DrainQuiet(std::chrono::milliseconds quiet);
  void Fail(const std::string& problem);
  void EndTransfer();

  // Where an interrupted run leaves the binary transfer it was in.
  enum class Transfer { kNone, kWriting, kReceiving };

  ByteLink& link_;
  Transfer transfer_ = Transfer::kNone;
  std::size_t unanswered_ = 0;  // packets of the write sent and not answered yet
  bool endSent_ = false;        // the zero-length packet among them
  int baud_;
  std::string problem_;
  bool answered_ = false;
};

}  // namespace quillpic
