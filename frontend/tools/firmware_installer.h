// Writes one of the programmer firmwares into the Arduino through its boot loader.
#pragma once

#include "firmware/firmware_images.h"
#include "shell/job_host.h"

namespace qf {

// Asks to remove jumper JP3 first. Appends to the Messages log (an earlier job's lines stay).
void InstallFirmware(JobHost& host, FirmwareKind kind);

}  // namespace qf
