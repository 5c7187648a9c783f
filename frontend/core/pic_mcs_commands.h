// The ardpicprog command lines of the PIC dialog and the flasher's of the MCS-51 dialog.
#pragma once

#include <cstdint>
#include <string_view>

#include "frontend/core/command_line.h"

namespace qf {

CommandLine PicWriteCommand(std::uint32_t deviceIndex, std::string_view port,
                            std::string_view fileName);
CommandLine PicReadCommand(std::uint32_t deviceIndex, std::string_view port,
                           std::string_view fileName);
// Compares the chip with the file (quillpic's --verify): the words a write of it would set.
CommandLine PicVerifyCommand(std::uint32_t deviceIndex, std::string_view port,
                             std::string_view fileName);
CommandLine McsWriteCommand(std::string_view port, std::string_view fileName);
// Any action word but wr, rd, vf and res only identifies the chip; the file word is not used.
CommandLine McsIdentifyCommand(std::string_view port);
CommandLine McsVerifyCommand(std::string_view port, std::string_view fileName);

}  // namespace qf
