/*
 * Compares a chip with the dialog's file for three families of programmer. Each entry point brings
 * the settings in step, returns early unless a file is chosen and the firmware it needs is ready,
 * and only then builds the tool's command. The shared template passes the tool's output line by
 * line to two readers, one for the comparison and one for the chip's identity. Once the run is
 * over, the verdict is made from what both have gathered.
 */
#include "frontend/core/verify_jobs.h"

#include "frontend/core/avrdude_commands.h"
#include "frontend/core/config_record.h"
#include "frontend/core/device_tables.h"
#include "frontend/core/firmware_check.h"
#include "frontend/core/job.h"
#include "frontend/core/job_record.h"
#include "frontend/core/pic_mcs_commands.h"
#include "frontend/core/verify_outcome.h"

namespace qf {

namespace {

constexpr JobAction kVerify{"Verify", false};

// The tool's lines go to both readers; judge makes the verdict of what they read.
template <typename Reader, typename Judge>
void Verify(JobHost& host, const CommandLine& command, const std::string& port, Reader& identity,
            Judge judge) {
  VerifyReader verify;
  RunJudgedJob(
      host, {"Verifying MCU", Separator(53)}, command, port, kVerify,
      [&](std::string_view line) {
        // Both readers get the same line. The identity matters when the tool gives up before it
        // compares anything.
        verify.Line(line);
        identity.Line(line);
      },
      [&](const RunResult& result) { return judge(verify.Result(), result); });
}

}  // namespace

void VerifyAvrFlash(JobHost& host) {
  const Settings& s = BringSettingsInStep(host);
  const std::string& file = s.Record.AvrFlash.FileName;
  if (!FileChosen(host, file)) return;
  if (!FirmwareReady(host, kAvrFlashNeed)) return;
  JobLabelScope label("F5 AVR verify");
  const AvrDevice& device = AvrDeviceAt(s.Record.AvrFlash.DeviceIndex, kDefaultAvrFlashDevice);
  // The lambda below holds this by reference and reads it after the last line, so it has to live
  // until the job has returned.
  AvrIdentityReader identity;
  Verify(host, AvrFlashVerifyCommand(device.PartId, s.PortPath, s.Record.IspClockOption, file),
         s.PortPath, identity, [&](const VerifyResult& result, const RunResult&) {
           return AvrVerifyOutcome(result, identity.Identity(), device.Name, file,
                                   s.Record.IspClockOption);
         });
}

void VerifyPic(JobHost& host) {
  const Settings& s = BringSettingsInStep(host);
  const std::string& file = s.Record.Pic.FileName;
  if (!FileChosen(host, file)) return;
  if (!FirmwareReady(host, kPicFlashNeed)) return;
  JobLabelScope label("F6 PIC verify");
  PicIdentityReader identity;
  Verify(host, PicVerifyCommand(s.Record.Pic.DeviceIndex, s.PortPath, file), s.PortPath, identity,
         [&](const VerifyResult& result, const RunResult&) {
           return PicVerifyOutcome(result, identity.Identity(), file);
         });
}

void VerifyMcs(JobHost& host) {
  const Settings& s = BringSettingsInStep(host);
  const std::string& file = s.Record.McsFileName;
  if (!FileChosen(host, file)) return;
  if (!FirmwareReady(host, kMcsFlashNeed)) return;
  JobLabelScope label("F7 MCS verify");
  McsIdentityReader identity;
  Verify(host, McsVerifyCommand(s.PortPath, file), s.PortPath, identity,
         [&](const VerifyResult& result, const RunResult& run) {
           // Here the identity depends on the exit status as well as the lines, so it can be asked
           // for only once the run has ended.
           return McsVerifyOutcome(result, identity.Identity(run.ExitStatus), file);
         });
}

}  // namespace qf
