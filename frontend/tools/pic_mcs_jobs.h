// The PIC jobs through ardpicprog, and the MCS-51 write through our flasher.
#pragma once

#include <cstdint>
#include <string_view>

#include "shell/command_line.h"
#include "shell/job_host.h"

namespace qf {

CommandLine PicWriteCommand(std::uint32_t deviceIndex, std::string_view port,
                            std::string_view fileName);
CommandLine PicReadCommand(std::uint32_t deviceIndex, std::string_view port,
                           std::string_view fileName);
CommandLine McsWriteCommand(std::string_view port, std::string_view fileName);

void WritePic(JobHost& host);
// Asks before overwriting an existing file; an empty file name does nothing.
void ReadPic(JobHost& host);
void WriteMcs(JobHost& host);

}  // namespace qf
