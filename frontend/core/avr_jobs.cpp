#include "frontend/core/avr_jobs.h"

#include "frontend/core/avrdude_commands.h"
#include "frontend/core/device_tables.h"
#include "frontend/core/hex_file_selection.h"
#include "frontend/core/job.h"
#include "frontend/core/text_helpers.h"

namespace qf {

namespace {

const char* FlashPartId(const Settings& s) {
  return AvrDeviceAt(s.Record.AvrFlash.DeviceIndex, kDefaultAvrFlashDevice).PartId;
}

const char* FusePartId(const Settings& s) {
  return AvrDeviceAt(s.Record.Fuse.DeviceIndex, kDefaultFuseDevice).PartId;
}

}  // namespace

void WriteAvrFlash(JobHost& host) {
  const Settings& s = JobSettings(host);
  if (!FileChosen(host, s.Record.AvrFlash.FileName)) return;
  RunToolJob(host, {"Flashing MCU", Separator(53)},
             AvrFlashWriteCommand(FlashPartId(s), s.PortPath, s.Record.IspClockOption,
                                  s.Record.AvrFlash.FileName),
             s.PortPath, {"Writing flash", true});
}

void ReadAvrFlash(JobHost& host) {
  const Settings& s = JobSettings(host);
  if (!FileChosen(host, s.Record.AvrFlash.FileName)) return;
  if (!MayReadInto(host, s.Record.AvrFlash.FileName)) return;
  RunToolJob(host, {"Reading MCU", Separator(53)},
             AvrFlashReadCommand(FlashPartId(s), s.PortPath, s.Record.IspClockOption,
                                 s.Record.AvrFlash.FileName),
             s.PortPath, {"Reading flash", false});
}

void WriteFuses(JobHost& host) {
  const Settings& s = JobSettings(host);
  OpenMessages(host);  // before the value check: its box then stands over the window
  if ((s.Record.Fuse.FuseMask & 0xF) == 0) {
    // The wording is the one users know; keep it.
    StartJob(host, {"no fuses selected, nothing do do..."});
    return;
  }
  const FuseWritePlan plan = PlanFuseWrite(FusePartId(s), s.PortPath, s.Record.Fuse);
  if (!plan.Command) {
    host.ShowInfo(plan.InvalidValueLine + "\nnumerical");
    return;
  }
  StartJob(host, {"Writing fuse bytes...", Separator(62), plan.Command->Display()});
  CaptureTool(host, *plan.Command, {}, s.PortPath);
  AppState& state = host.State();
  state.Log.AddMessage("");
  // Saying "done" after a failed write would let the user trust fuses that were never set.
  if (state.LastExitStatus == 0) {
    state.Log.AddMessage("Setting Fuses done...");
  } else {
    state.Log.AddMessage("Setting fuses FAILED: avrdude ended with status " +
                         std::to_string(state.LastExitStatus));
  }
  host.ShowEndOfMessages();
}

void ReadFuses(JobHost& host) {
  Settings& s = JobSettings(host);
  const CommandLine command = FuseReadCommand(FusePartId(s), s.PortPath);
  StartJob(host, {command.Display()});

  FuseReadParser parser;
  CaptureTool(host, command, [&parser](std::string_view line) { parser.Line(line); },
              s.PortPath);
  AppState& state = host.State();
  state.Log.AddMessage(Separator(48));

  // Only a read that succeeded changes the fields: the next Flash writes what they hold.
  const bool succeeded = parser.Succeeded(state.LastExitStatus);
  if (succeeded) {
    std::string* fields[] = {&s.Record.Fuse.LowFuse, &s.Record.Fuse.HighFuse,
                             &s.Record.Fuse.ExtFuse, &s.Record.Fuse.LockBits};
    for (int i = 0; i < 4; ++i) *fields[i] = HexByteText(*parser.Byte(i));
  }
  state.Log.AddMessage(succeeded ? "Reading fuse bytes finished successfully"
                                 : "Failure reading fuse bytes");
  host.ShowEndOfMessages();
}

}  // namespace qf
