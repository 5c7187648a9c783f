/*
 * The AVR jobs: flash write and read go through RunToolJob, while the fuse jobs drive the log
 * themselves because they add result lines after the tool has ended. Each job calls
 * ApplyPortAndClock before it builds a command from the same settings. The exit status in AppState
 * then decides, for fuses, which closing line appears.
 */
#include "avr_jobs.h"

#include "avrdude_commands.h"
#include "device_tables.h"
#include "hex_file_selection.h"
#include "shell/run_and_capture.h"
#include "shell/text_helpers.h"
#include "shell/tool_job.h"

namespace qf {

namespace {

// Flash and fuse settings each hold their own device index and default, so the two jobs may name
// different parts.
const char* FlashPartId(const Settings& s) {
  return AvrDeviceAt(s.Record.AvrFlash.DeviceIndex, kDefaultAvrFlashDevice).PartId;
}

const char* FusePartId(const Settings& s) {
  return AvrDeviceAt(s.Record.Fuse.DeviceIndex, kDefaultFuseDevice).PartId;
}

}  // namespace

void WriteAvrFlash(JobHost& host) {
  Settings& s = host.State().Current;
  ApplyPortAndClock(s);
  RunToolJob(host, {"Flashing MCU", Separator(53)},
             AvrFlashWriteCommand(FlashPartId(s), s.PortPath, s.Record.IspClockOption,
                                  s.Record.AvrFlash.FileName));
}

void ReadAvrFlash(JobHost& host) {
  Settings& s = host.State().Current;
  // Asked before the log is touched: an empty name or a refusal leaves the earlier messages in
  // place.
  if (!MayReadInto(host, s.Record.AvrFlash.FileName)) return;
  ApplyPortAndClock(s);
  RunToolJob(host, {"Reading MCU", Separator(53)},
             AvrFlashReadCommand(FlashPartId(s), s.PortPath, s.Record.IspClockOption,
                                 s.Record.AvrFlash.FileName));
}

void WriteFuses(JobHost& host) {
  AppState& state = host.State();
  Settings& s = state.Current;
  if (!host.MessagesOpen()) host.ShowMessages();
  // Only the low four bits select something to write: a mask of 0x10 gives 0 here and stops the
  // job, 0x11 gives 1 and goes on.
  if ((s.Record.Fuse.FuseMask & 0xF) == 0) {
    state.Log.ClearMessages();
    state.Log.AddMessage("no fuses selected, nothing do do...");
    host.ShowTopOfMessages();
    return;
  }
  ApplyPortAndClock(s);
  const FuseWritePlan plan = PlanFuseWrite(FusePartId(s), s.PortPath, s.Record.Fuse);
  // A plan without a command means a value did not parse. Returning here keeps the old log and
  // exit status, and nothing is written to the chip.
  if (!plan.Command) {
    host.ShowInfo(plan.InvalidValueLine + "\nnumerical");
    return;
  }
  state.Log.ClearMessages();
  state.Log.AddMessage("Writing fuse bytes...");
  state.Log.AddMessage(Separator(62));
  state.Log.AddMessage(plan.Command->Display());
  host.ShowTopOfMessages();
  RunAndCapture(*plan.Command, state.Log, state.LastExitStatus);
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
  AppState& state = host.State();
  Settings& s = state.Current;
  if (!host.MessagesOpen()) host.ShowMessages();
  ApplyPortAndClock(s);
  const CommandLine command = FuseReadCommand(FusePartId(s), s.PortPath);
  state.Log.ClearMessages();
  state.Log.AddMessage(command.Display());
  host.ShowTopOfMessages();

  // The parser sees the lines through a reference, so it has to outlive the run; its results are
  // read only afterwards.
  FuseReadParser parser;
  RunAndCapture(command, state.Log, state.LastExitStatus,
                [&parser](std::string_view line) { parser.Line(line); });
  state.Log.AddMessage(Separator(48));

  // Bytes that were read fill their fields; a byte whose line never came keeps its text, and a
  // damaged value line changes nothing at all.
  if (!parser.Failed()) {
    // The order is the parser's byte numbering: 0 low, 1 high, 2 extended, 3 lock. Changing one
    // side alone would put values into the wrong fields.
    std::string* fields[] = {&s.Record.Fuse.LowFuse, &s.Record.Fuse.HighFuse,
                             &s.Record.Fuse.ExtFuse, &s.Record.Fuse.LockBits};
    for (int i = 0; i < 4; ++i) {
      // The text has no leading zero: a byte of 0x0F is stored as "F".
      if (auto byte = parser.Byte(i)) *fields[i] = HexByteText(*byte);
    }
  }
  state.Log.AddMessage(parser.Succeeded(state.LastExitStatus)
                           ? "Reading fuse bytes finished successfully"
                           : "Failure reading fuse bytes");
  host.ShowEndOfMessages();
}

}  // namespace qf
