/*
 * Runs the PIC write, PIC read and MCS-51 write jobs, each as a row of checks that returns at the
 * first refusal, so RunToolJob starts only after all have passed. The settings are brought in step
 * first, because the checks and the command line take the file name, device and port from them.
 */
#include "frontend/core/pic_mcs_jobs.h"

#include "frontend/core/firmware_check.h"
#include "frontend/core/hex_file_selection.h"
#include "frontend/core/job.h"
#include "frontend/core/pic_mcs_commands.h"

namespace qf {

void WritePic(JobHost& host) {
  const Settings& s = BringSettingsInStep(host);
  if (!FileChosen(host, s.Record.Pic.FileName)) return;
  if (!FirmwareReady(host, kPicFlashNeed)) return;
  RunToolJob(host, {"Flashing MCU", Separator(53)},
             PicWriteCommand(s.Record.Pic.DeviceIndex, s.PortPath, s.Record.Pic.FileName),
             s.PortPath, {"Writing PIC", true});
}

void ReadPic(JobHost& host) {
  const Settings& s = BringSettingsInStep(host);
  if (!FileChosen(host, s.Record.Pic.FileName)) return;
  if (!FirmwareReady(host, kPicFlashNeed)) return;
  // Only the read asks this, since here the tool writes to the chosen file instead of reading it.
  if (!MayReadInto(host, s.Record.Pic.FileName)) return;
  RunToolJob(host, {"Reading MCU", Separator(53)},
             PicReadCommand(s.Record.Pic.DeviceIndex, s.PortPath, s.Record.Pic.FileName),
             s.PortPath, {"Reading PIC", false});
}

void WriteMcs(JobHost& host) {
  const Settings& s = BringSettingsInStep(host);
  if (!FileChosen(host, s.Record.McsFileName)) return;
  if (!FirmwareReady(host, kMcsFlashNeed)) return;
  RunToolJob(host, {"Flashing MCU", Separator(53)},
             McsWriteCommand(s.PortPath, s.Record.McsFileName), s.PortPath,
             {"Writing MCS-51", true});
}

}  // namespace qf
