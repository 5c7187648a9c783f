// The tool command lines of backup, restore and compare. Folder and file names are values: they
// never split into words, whatever they hold.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/core/command_line.h"

namespace qf {

// Reads every AVR memory the part has into folder/<memory>.bin (raw bytes); avrdude skips the
// memories the part lacks. -v makes avrdude name its version and the firmware's. force: read
// whatever chip answers (-F), so a compare can name another chip's signature.
CommandLine AvrReadAllCommand(std::string_view partId, std::string_view port,
                              std::string_view clockOption, std::string_view folder,
                              bool force = false);
// The chip's signature, fuse bytes and lock into folder, before a restore decides anything.
// force: read whatever chip answers (-F), to name it when it is not the part.
CommandLine AvrIdentityCommand(std::string_view partId, std::string_view port,
                               std::string_view clockOption, std::string_view folder, bool force);

struct AvrRestoreStep {
  std::string Memory;
  std::string File;   // raw file to write, or empty with a Value
  std::string Value;  // a fuse value "0xE2" written as is
};
// Erases the chip, then writes each step in order (the caller puts lock last); avrdude reads
// every write back. force: the override of a signature that is not the part's.
CommandLine AvrRestoreCommand(std::string_view partId, std::string_view port,
                              std::string_view clockOption,
                              const std::vector<AvrRestoreStep>& steps, bool force);

// ardpicprog: the whole chip into one HEX file (no --skip-ones: every word is kept, so two
// reads of one chip give the same file), and the restore of such a file. An empty part lets
// the tool find the chip by its identity.
CommandLine PicReadAllCommand(std::string_view part, std::string_view port,
                              std::string_view fileName);
CommandLine PicIdentityCommand(std::string_view part, std::string_view port);
CommandLine PicRestoreCommand(std::string_view part, std::string_view port,
                              std::string_view fileName, bool savedCalibration);
CommandLine PicVersionCommand();

CommandLine McsReadCommand(std::string_view port, std::string_view fileName);

}  // namespace qf
