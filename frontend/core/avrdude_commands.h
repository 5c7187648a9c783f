// The avrdude command lines of the front end, and reading what a fuse read prints.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "frontend/core/command_line.h"
#include "frontend/core/config_record.h"

namespace qf {

CommandLine AvrFlashWriteCommand(std::string_view partId, std::string_view port,
                                 std::string_view clockOption, std::string_view fileName);
CommandLine AvrFlashReadCommand(std::string_view partId, std::string_view port,
                                std::string_view clockOption, std::string_view fileName);
CommandLine FuseReadCommand(std::string_view partId, std::string_view port);
// imagePath: where the firmware image was written.
CommandLine FirmwareInstallCommand(std::string_view port, std::string_view imagePath);
CommandLine AvrdudeVersionCommand();

// The fuse write, or the first line of the message for the first ticked value that is not one
// or two hexadecimal digits ("Value for Hi-Fuse is not").
struct FuseWritePlan {
  std::optional<CommandLine> Command;
  std::string InvalidValueLine;
};
FuseWritePlan PlanFuseWrite(std::string_view partId, std::string_view port,
                            const FuseDialogData& data);

// Reads the "0x.." lines a fuse read prints, in the order low, high, extended, lock.
class FuseReadParser {
 public:
  void Line(std::string_view line);
  // Call when the tool has ended: the read counts only with status 0 and a line per byte.
  bool Succeeded(int exitStatus) const;
  bool Failed() const { return failed_; }
  int ValueLines() const { return valueLines_; }
  // The byte of value line i (0..3), when that line came and parsed.
  std::optional<std::uint8_t> Byte(int i) const;

 private:
  int valueLines_ = 0;
  bool failed_ = false;
  std::array<std::optional<std::uint8_t>, 4> bytes_{};
};

}  // namespace qf
