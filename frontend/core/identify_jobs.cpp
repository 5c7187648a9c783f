/*
 * Asks the programmer's tool which chip is in the socket, for the AVR, PIC and MCS families. Each
 * entry point brings the settings in step, stops if the firmware is not ready, labels the job and
 * hands Identify a command, a line reader and a judge. The reader gathers identity data from the
 * output, and the judge turns it into the outcome text and possibly a device index.
 */
#include "frontend/core/identify_jobs.h"

#include <optional>

#include "frontend/core/avrdude_commands.h"
#include "frontend/core/backup_commands.h"
#include "frontend/core/chip_identity.h"
#include "frontend/core/device_tables.h"
#include "frontend/core/firmware_check.h"
#include "frontend/core/fuse_meaning.h"
#include "frontend/core/job.h"
#include "frontend/core/job_record.h"
#include "frontend/core/judged_job.h"
#include "frontend/core/pic_mcs_commands.h"

namespace qf {

namespace {

constexpr JobAction kIdentify{"Identify", false};

// Runs the identification; the outcome's device, if any, goes into index.
template <typename Reader, typename Judge>
void Identify(JobHost& host, const CommandLine& command, const std::string& port, Reader& reader,
              Judge judge, std::uint32_t* index) {
  // Carries the selection out of the judge's lambda, whose return value has room only for the text
  // and the found flag.
  std::optional<std::uint32_t> select;
  RunJudgedJob(
      host, {"Identifying the chip in the socket", Separator(53)}, command, port, kIdentify,
      [&reader](std::string_view line) { reader.Line(line); },
      [&](const RunResult& result) {
        const IdentifyOutcome outcome = judge(result);
        select = outcome.Select;
        return JobOutcome{outcome.Text, outcome.Found};
      });
  // The list moves only when the outcome names a device; otherwise the user's earlier choice
  // stays. MCS passes a null index.
  if (select && index != nullptr) *index = *select;
}

}  // namespace

void IdentifyAvr(JobHost& host, AvrList list) {
  Settings& s = BringSettingsInStep(host);
  const bool fuses = list == AvrList::Fuses;
  // A reference into the settings, so Identify's write to it changes the chosen dialog's device
  // directly.
  std::uint32_t& index = fuses ? s.Record.Fuse.DeviceIndex : s.Record.AvrFlash.DeviceIndex;
  const AvrDevice& device = AvrDeviceAt(index, fuses ? kDefaultFuseDevice : kDefaultAvrFlashDevice);
  // The same clock text goes into the command and into the outcome, so both speak of the clock
  // really used.
  const std::string clock =
      fuses ? " -B " + std::to_string(kFuseBitClock) : s.Record.IspClockOption;
  if (!FirmwareReady(host, fuses ? kFuseDialogNeed : kAvrFlashNeed)) return;
  JobLabelScope label(fuses ? "F4 AVR identify" : "F5 AVR identify");
  AvrIdentityReader reader;
  Identify(
      host, AvrIdentifyCommand(device.PartId, s.PortPath, clock), s.PortPath, reader,
      [&reader, &clock](const RunResult&) { return AvrIdentifyOutcome(reader.Identity(), clock); },
      &index);
}

void IdentifyPic(JobHost& host) {
  Settings& s = BringSettingsInStep(host);
  if (!FirmwareReady(host, kPicFlashNeed)) return;
  JobLabelScope label("F6 PIC identify");
  PicIdentityReader reader;
  // Without -d the chip is asked; a named part would only be checked.
  Identify(
      host, PicIdentityCommand("", s.PortPath), s.PortPath, reader,
      [&reader](const RunResult&) { return PicIdentifyOutcome(reader.Identity()); },
      &s.Record.Pic.DeviceIndex);
}

void IdentifyMcs(JobHost& host) {
  Settings& s = BringSettingsInStep(host);
  if (!FirmwareReady(host, kMcsFlashNeed)) return;
  JobLabelScope label("F7 MCS identify");
  McsIdentityReader reader;
  Identify(
      host, McsIdentifyCommand(s.PortPath), s.PortPath, reader,
      [&reader](const RunResult& result) {
        // Only the MCS reader also needs the exit status to settle the identity.
        return McsIdentifyOutcome(reader.Identity(result.ExitStatus));
      },
      nullptr);
}

}  // namespace qf
