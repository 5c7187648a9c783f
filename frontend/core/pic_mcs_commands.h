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
CommandLine McsWriteCommand(std::string_view port, std::string_view fileName);

}  // namespace qf
