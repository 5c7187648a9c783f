// The avrdude command lines of the front end, and reading what a fuse read prints.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "frontend/core/avr_fuse_table.h"
#include "frontend/core/command_line.h"
#include "frontend/core/config_record.h"
#include "frontend/core/fuse_meaning.h"

namespace qf {

CommandLine AvrFlashWriteCommand(std::string_view partId, std::string_view port,
                                 std::string_view clockOption, std::string_view fileName);
CommandLine AvrFlashReadCommand(std::string_view partId, std::string_view port,
                                std::string_view clockOption, std::string_view fileName);
CommandLine FuseReadCommand(std::string_view partId, std::string_view port);
// Reads the signature of whatever chip answers (-F: a chip that is not the part is named too).
CommandLine AvrIdentifyCommand(std::string_view partId, std::string_view port,
                               std::string_view clockOption);
// Compares the flash with an Intel HEX file (":i", so a colon in its name does not split it).
CommandLine AvrFlashVerifyCommand(std::string_view partId, std::string_view port,
                                  std::string_view clockOption, std::string_view fileName);
// imagePath: where the firmware image was written.
CommandLine FirmwareInstallCommand(std::string_view port, std::string_view imagePath);
CommandLine AvrdudeVersionCommand();

// The fuse write, or the first line of the message for the first ticked value that is not one
// or two hexadecimal digits ("Value for Hi-Fuse is not"). The memories are the part's; for an
// id not in the list they are lfuse, hfuse, efuse and lock.
struct FuseWritePlan {
  std::optional<CommandLine> Command;
  std::string InvalidValueLine;
};
FuseWritePlan PlanFuseWrite(std::string_view partId, std::string_view port,
                            const FuseDialogData& data);

// The fuse commands of a part at an ISP clock (-B bitClock): reading every byte the part's ISP
// can read, and writing the given bytes, each read back in the same run.
CommandLine FuseReadCommand(const AvrFuseRow& row, std::string_view port, int bitClock);
CommandLine FuseWriteCommand(const AvrFuseRow& row, std::string_view port, int bitClock,
                             const FuseValues& values);

// The clock output of the AVR Flasher firmware (D3, for a chip set for an external clock) on
// at about 1 MHz, or off, through avrdude's terminal (its "fosc"). The terminal reads its
// commands from standard input: a fixed shell script pipes them in and runs its arguments,
// the avrdude words, without reading them as shell text. -F, since avrdude's own ENTER finds
// no chip while it stands still; the terminal runs anyway.
CommandLine ClockOutputCommand(std::string_view partId, std::string_view port, bool on);

// Reads what a fuse read prints, each value by the memory avrdude names before it ("avrdude:
// reading hfuse memory ..." and then "0xd9"), never by its place: avrdude skips a memory the
// part lacks and goes on.
class FuseReadback {
 public:
  explicit FuseReadback(const AvrFuseRow& row) : row_(row) {}
  void Line(std::string_view line);
  // A value line that is not one or two hexadecimal digits, or that follows no memory name.
  bool Failed() const { return failed_; }
  const FuseValues& Values() const { return values_; }
  // With status 0, every byte the command asked for came, and none was damaged.
  bool Succeeded(int exitStatus, const FuseValues& asked) const;
  // The output said the chip did not answer (no chip, wrong clock, no reset).
  bool NoAnswer() const { return noAnswer_; }

 private:
  const AvrFuseRow& row_;
  int pending_ = -1;  // the row whose value comes next
  bool failed_ = false;
  bool noAnswer_ = false;
  FuseValues values_;
};

// Every byte the part's ISP reads.
FuseValues ReadableBytes(const AvrFuseRow& row);

}  // namespace qf
