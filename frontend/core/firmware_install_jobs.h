// Writes one of the programmer firmwares into the Arduino through its boot loader.
#pragma once

#include <span>
#include <string_view>

#include "frontend/core/job_host.h"

namespace qf {

struct FirmwareToInstall {
  std::string_view InstallLine;               // "Installing new firmware: ..."
  std::span<const std::string_view> Records;  // Intel HEX records; empty: not in this build
};

// Asks to remove jumper JP3 first. Appends to the Messages log (an earlier job's lines stay).
void InstallFirmware(JobHost& host, const FirmwareToInstall& firmware);

}  // namespace qf
