// The check before a job: which programmer firmware the Uno runs, asked of unoprobe (the front
// end keeps off the port itself). A wrong one stops the job with the fix; no answer lets it run
// with a line saying so, since a peer's firmware does not know the probe; without unoprobe, or
// when it cannot use the port, the job runs as it always did.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "frontend/core/command_line.h"
#include "frontend/core/job_host.h"

namespace qf {

// The firmware a dialog's jobs need.
enum class NeededFirmware { Avr, Pic, Mcs };

// The dialog's key and the firmware its jobs need: F4 and F5 the AVR one, F6 the PIC one, F7
// the MCS one.
struct FirmwareNeed {
  NeededFirmware Firmware;
  std::string_view Dialog;  // "F5"
};

inline constexpr FirmwareNeed kFuseDialogNeed{NeededFirmware::Avr, "F4"};
inline constexpr FirmwareNeed kAvrFlashNeed{NeededFirmware::Avr, "F5"};
inline constexpr FirmwareNeed kPicFlashNeed{NeededFirmware::Pic, "F6"};
inline constexpr FirmwareNeed kMcsFlashNeed{NeededFirmware::Mcs, "F7"};

inline constexpr std::string_view kProbeProgram = "unoprobe";
// The verdict when the stop key ended the check: the job is not started either.
inline constexpr std::string_view kCheckStopped = "Firmware check stopped: nothing was run";

CommandLine FirmwareProbeCommand(const std::string& portPath);

struct FirmwareJudgement {
  bool RunJob = true;
  std::optional<std::string> Line;  // for the job's Messages; the verdict when it does not run
};

// What the probe's exit status and output mean for a job that needs `need`.
FirmwareJudgement JudgeFirmwareProbe(const FirmwareNeed& need, int exitStatus,
                                     std::string_view output);

// Runs the probe on the settings' port. False when the job must not start: its Messages and
// verdict then say why and how to mend it. A line for a job that runs comes first in its
// Messages.
bool FirmwareReady(JobHost& host, const FirmwareNeed& need);

}  // namespace qf
