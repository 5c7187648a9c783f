#include "frontend/core/avr_jobs.h"

#include <algorithm>
#include <string>

#include "frontend/core/avr_fuse_table.h"
#include "frontend/core/avrdude_commands.h"
#include "frontend/core/device_tables.h"
#include "frontend/core/firmware_check.h"
#include "frontend/core/fuse_guard.h"
#include "frontend/core/fuse_meaning.h"
#include "frontend/core/fuse_write_question.h"
#include "frontend/core/hex_file_selection.h"
#include "frontend/core/job.h"
#include "frontend/core/job_record.h"
#include "frontend/core/text_helpers.h"

namespace qf {

namespace {

const char* FlashPartId(const Settings& s) {
  return AvrDeviceAt(s.Record.AvrFlash.DeviceIndex, kDefaultAvrFlashDevice).PartId;
}

}  // namespace

void WriteAvrFlash(JobHost& host) {
  const Settings& s = BringSettingsInStep(host);
  if (!FileChosen(host, s.Record.AvrFlash.FileName)) return;
  if (!FirmwareReady(host, kAvrFlashNeed)) return;
  RunToolJob(host, {"Flashing MCU", Separator(53)},
             AvrFlashWriteCommand(FlashPartId(s), s.PortPath, s.Record.IspClockOption,
                                  s.Record.AvrFlash.FileName),
             s.PortPath, {"Writing flash", true});
}

void ReadAvrFlash(JobHost& host) {
  const Settings& s = BringSettingsInStep(host);
  if (!FileChosen(host, s.Record.AvrFlash.FileName)) return;
  if (!FirmwareReady(host, kAvrFlashNeed)) return;
  if (!MayReadInto(host, s.Record.AvrFlash.FileName)) return;
  RunToolJob(host, {"Reading MCU", Separator(53)},
             AvrFlashReadCommand(FlashPartId(s), s.PortPath, s.Record.IspClockOption,
                                 s.Record.AvrFlash.FileName),
             s.PortPath, {"Reading flash", false});
}

namespace {

struct FusePart {
  std::uint32_t Index;
  const AvrFuseRow& Row;
  std::string Name;
};

FusePart FusePartOf(const Settings& s) {
  const std::uint32_t index = ValidAvrIndex(s.Record.Fuse.DeviceIndex, kDefaultFuseDevice);
  return {index, kAvrFuseRows[index], kAvrDevices[index].Name};
}

std::string* FuseField(FuseDialogData& data, int row) {
  std::string* fields[] = {&data.LowFuse, &data.HighFuse, &data.ExtFuse, &data.LockBits};
  return fields[row];
}

// What the chip holds as far as the front end knows: the last read of this device, else the
// factory values.
FuseValues Reference(const AppState& state, const FusePart& part, bool& fromChip) {
  fromChip = state.LastFuseRead && state.LastFuseRead->DeviceIndex == part.Index;
  return fromChip ? state.LastFuseRead->Values : FactoryValues(part.Row);
}

bool AnyByte(const FuseValues& values) {
  return std::any_of(values.Bytes.begin(), values.Bytes.end(),
                     [](const auto& b) { return b.has_value(); });
}

void AddLines(MessageLog& log, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) log.AddMessage(line);
}

void Remember(AppState& state, const FusePart& part, const FuseValues& values) {
  FuseValues known = state.LastFuseRead && state.LastFuseRead->DeviceIndex == part.Index
                         ? state.LastFuseRead->Values
                         : FuseValues{};
  for (int r = 0; r < kFuseRowCount; ++r) {
    if (values.Bytes[r]) known.Bytes[r] = values.Bytes[r];
  }
  state.LastFuseRead = AppState::FuseRead{part.Index, known};
}

void ShowReadValues(FuseDialogData& data, const FuseValues& values) {
  for (int r = 0; r < kFuseRowCount; ++r) {
    if (values.Bytes[r]) *FuseField(data, r) = HexByteText(*values.Bytes[r]);
  }
}

// The guard, the question and the write with its read-back, at an ISP clock. False when
// nothing was written.
// readBack gets what the chip holds after the write.
// intro, when given, heads the question.
bool GuardedWrite(JobHost& host, const FusePart& part, const FuseValues& wanted, int bitClock,
                  FuseValues& readBack, const std::string& intro = {}) {
  AppState& state = host.State();
  const Settings& s = state.Current;
  bool fromChip = false;
  const FuseValues reference = Reference(state, part, fromChip);
  FuseWriteCheck check;
  MessageLog& log = state.Log;
  if (!AskFuseWrite(host, part.Row, part.Name, wanted, reference, fromChip, intro, check)) {
    if (check.Level != GuardLevel::Refused) {
      log.AddMessage("Nothing written.");
      host.ShowEndOfMessages();
    }
    return false;
  }
  const CommandLine command = FuseWriteCommand(part.Row, s.PortPath, bitClock, check.Values);
  log.AddMessage(command.Display());
  host.ShowEndOfMessages();
  FuseReadback readback(part.Row);
  CaptureTool(
      host, command, [&readback](std::string_view line) { readback.Line(line); }, s.PortPath);
  // Saying "done" after a failed write would let the user trust fuses that were never set.
  if (state.LastExitStatus != 0) {
    log.AddMessage("");
    log.AddMessage("Setting fuses FAILED: avrdude ended with status " +
                   std::to_string(state.LastExitStatus));
    host.ShowEndOfMessages();
    return true;
  }
  Remember(state, part, readback.Values());
  readBack = readback.Values();
  if (SayReadBack(host, part.Row, check.Values, readback.Values())) {
    log.AddMessage("");
    log.AddMessage("Setting Fuses done...");
  } else {
    log.AddMessage("");
    log.AddMessage("Setting fuses FAILED: the chip did not take every bit written");
  }
  host.ShowEndOfMessages();
  return true;
}

}  // namespace

void WriteFuses(JobHost& host) {
  Settings& s = BringSettingsInStep(host);
  OpenMessages(host);  // before the value check: its box then stands over the window
  if ((s.Record.Fuse.FuseMask & 0xF) == 0) {
    // The wording is the one users know; keep it.
    StartJob(host, {"no fuses selected, nothing do do..."});
    return;
  }
  const FusePart part = FusePartOf(s);
  const FuseWritePlan plan = PlanFuseWrite(part.Row.PartId, s.PortPath, s.Record.Fuse);
  if (!plan.Command) {
    host.ShowInfo(plan.InvalidValueLine + "\nnumerical");
    return;
  }
  FuseValues wanted;
  for (int r = 0; r < kFuseRowCount; ++r) {
    if (s.Record.Fuse.FuseMask & (1u << r)) {
      wanted.Bytes[r] =
          static_cast<std::uint8_t>(std::stoul(*FuseField(s.Record.Fuse, r), nullptr, 16));
    }
  }
  if (!FirmwareReady(host, kFuseDialogNeed)) return;
  StartJob(host, {"Writing fuse bytes...", Separator(62)});
  FuseValues readBack;
  if (GuardedWrite(host, part, wanted, kFuseBitClock, readBack)) {
    ShowReadValues(s.Record.Fuse, readBack);
  }
}

void ReadFuses(JobHost& host) {
  Settings& s = BringSettingsInStep(host);
  const FusePart part = FusePartOf(s);
  AppState& state = host.State();
  const FuseValues asked = ReadableBytes(part.Row);
  if (!AnyByte(asked)) {
    StartJob(host, {"The fuse and lock bytes of the " + part.Name + " cannot be read over ISP."});
    return;
  }
  if (!FirmwareReady(host, kFuseDialogNeed)) return;
  const CommandLine command = FuseReadCommand(part.Row, s.PortPath, kFuseBitClock);
  StartJob(host, {command.Display()});

  FuseReadback readback(part.Row);
  CaptureTool(
      host, command, [&readback](std::string_view line) { readback.Line(line); }, s.PortPath);
  state.Log.AddMessage(Separator(48));

  // Only a read that succeeded changes the fields: the next Flash writes what they hold.
  const bool succeeded = readback.Succeeded(state.LastExitStatus, asked);
  if (succeeded) {
    ShowReadValues(s.Record.Fuse, readback.Values());
    Remember(state, part, readback.Values());
  }
  state.Log.AddMessage(succeeded ? "Reading fuse bytes finished successfully"
                                 : "Failure reading fuse bytes");
  if (succeeded) AddLines(state.Log, MeaningLines(part.Row, readback.Values()));
  host.ShowEndOfMessages();
  if (!succeeded && readback.NoAnswer() &&
      host.AskWarning("The " + part.Name + " did not answer at -B " +
                      std::to_string(kFuseBitClock) +
                      ".\nIt may run on a slow clock.\n"
                      "Look for it with Rescue (slower ISP clocks)?")) {
    RescueFuses(host);
  }
}

namespace {

// Reads the fuses at ever slower ISP clocks until the chip answers: the -B it answered at, or 0.
int LookForChip(JobHost& host, const FusePart& part, const FuseValues& asked, FuseValues& found) {
  AppState& state = host.State();
  const Settings& s = state.Current;
  constexpr int kBitClocks[] = {10, 30, 250, 830};
  for (const int bitClock : kBitClocks) {
    const CommandLine command = FuseReadCommand(part.Row, s.PortPath, bitClock);
    state.Log.AddMessage("Trying -B " + std::to_string(bitClock) + ":");
    state.Log.AddMessage(command.Display());
    host.ShowEndOfMessages();
    FuseReadback readback(part.Row);
    CaptureTool(
        host, command, [&readback](std::string_view line) { readback.Line(line); }, s.PortPath);
    if (readback.Succeeded(state.LastExitStatus, asked)) {
      found = readback.Values();
      return bitClock;
    }
  }
  return 0;
}

// The firmware's clock on D3 on or off; false, said, when avrdude did not reach its terminal.
bool SetClockOutput(JobHost& host, const FusePart& part, bool on) {
  AppState& state = host.State();
  const std::string& port = state.Current.PortPath;
  const JobLabelScope label("AVR clock on D3");
  const CommandLine command = ClockOutputCommand(part.Row.PartId, port, on);
  state.Log.AddMessage(on ? "The clock on D3 on (about 1 MHz), through avrdude's terminal:"
                          : "The clock on D3 off, through avrdude's terminal:");
  state.Log.AddMessage(command.Display());
  host.ShowEndOfMessages();
  bool reached = false;
  CaptureTool(
      host, command,
      [&reached](std::string_view line) {
        if (line.find("> fosc") != std::string_view::npos) reached = true;
      },
      port);
  if (!reached) {
    state.Log.AddMessage(std::string("The clock on D3 could not be switched ") +
                         (on ? "on" : "off") + ": avrdude did not reach its terminal.");
    host.ShowEndOfMessages();
  }
  return reached;
}

}  // namespace

void RescueFuses(JobHost& host) {
  Settings& s = BringSettingsInStep(host);
  const FusePart part = FusePartOf(s);
  AppState& state = host.State();
  MessageLog& log = state.Log;
  const FuseValues asked = ReadableBytes(part.Row);
  if (!AnyByte(asked)) {
    StartJob(host, {"The fuse and lock bytes of the " + part.Name + " cannot be read over ISP."});
    return;
  }
  if (!FirmwareReady(host, kFuseDialogNeed)) return;
  StartJob(host, {"Rescue: looking for the " + part.Name + " at slower ISP clocks", Separator(62)});
  FuseValues found;
  int answeredAt = LookForChip(host, part, asked, found);
  log.AddMessage(Separator(48));
  bool clockOn = false;
  if (answeredAt == 0) {
    log.AddMessage("Rescue FAILED: the " + part.Name + " did not answer at any ISP clock.");
    log.AddMessage(
        "Check the socket and the chip; a chip set to an external clock needs a "
        "clock on XTAL1, one set to RSTDISBL cannot be reached over ISP.");
    host.ShowEndOfMessages();
    if (!host.AskWarning("The " + part.Name +
                         " did not answer at any ISP clock.\n"
                         "Set for an external clock, it needs a clock on XTAL1:\n"
                         "the AVR Flasher firmware gives one on the Uno's D3.\n"
                         "Wire D3 to the socket's XTAL1 pin, then Yes\n"
                         "tries again with the clock on D3.")) {
      return;
    }
    log.AddMessage("Rescue with a clock: D3 wired to the socket's XTAL1");
    if (!SetClockOutput(host, part, true)) return;
    clockOn = true;
    answeredAt = LookForChip(host, part, asked, found);
    log.AddMessage(Separator(48));
    if (answeredAt == 0) {
      log.AddMessage("Rescue FAILED: the " + part.Name +
                     " did not answer with the clock on D3 either.");
      host.ShowEndOfMessages();
      SetClockOutput(host, part, false);
      return;
    }
  }
  std::string answer = "The " + part.Name + " answered at -B " + std::to_string(answeredAt) +
                       (clockOn ? " with the clock on D3." : ".");
  log.AddMessage(answer);
  ShowReadValues(s.Record.Fuse, found);
  Remember(state, part, found);
  AddLines(log, MeaningLines(part.Row, found));
  if (const auto& low = found.Bytes[static_cast<int>(FuseRow::Low)]) {
    if (const auto clock = DecodeClock(part.Row, *low)) {
      std::string line = RunsAtLine(*clock);
      if (clockOn && clock->Kind == ClockKind::ExternalClock) {
        line += " It runs on the clock on D3 (about 1 MHz).";
      }
      log.AddMessage(line);
      answer += "\n" + line;
    }
  }
  // Lock bits come back only with a chip erase: the rescue restores the fuses alone.
  FuseValues factory = FactoryValues(part.Row);
  factory.Bytes[static_cast<int>(FuseRow::Lock)].reset();
  bool same = true;
  for (int r = 0; r < kFuseRowCount; ++r) {
    if (!factory.Bytes[r] || part.Row.Bytes[r].Writable == 0) {
      factory.Bytes[r].reset();
      continue;
    }
    const std::uint8_t compared = NamedBits(part.Row.Bytes[r]) & part.Row.Bytes[r].Writable;
    if (!found.Bytes[r] || ((*found.Bytes[r] ^ *factory.Bytes[r]) & compared) != 0) same = false;
  }
  FuseValues now = found;  // what the chip holds at the end
  if (same) {
    log.AddMessage("Its fuses are the factory values.");
    host.ShowEndOfMessages();
  } else {
    log.AddMessage("Offering the factory fuses, written at -B " + std::to_string(answeredAt) +
                   (clockOn ? " with the clock on D3." : "."));
    host.ShowEndOfMessages();
    FuseValues readBack;
    if (GuardedWrite(
            host, part, factory, answeredAt, readBack,
            answer + "\nWrite the factory fuses at -B " + std::to_string(answeredAt) + "?\n")) {
      ShowReadValues(s.Record.Fuse, readBack);
      now = readBack;
    }
  }
  // The clock is the user's setting on the Uno: left on, it would drive D3 into the next chip.
  if (clockOn && SetClockOutput(host, part, false)) {
    const auto& low = now.Bytes[static_cast<int>(FuseRow::Low)];
    const auto clock = low ? DecodeClock(part.Row, *low) : std::nullopt;
    log.AddMessage(clock && clock->Kind == ClockKind::ExternalClock
                       ? "The clock on D3 is off again: set for an external clock, the chip "
                         "stands still until XTAL1 gets one."
                       : "The clock on D3 is off again; the wire to XTAL1 can come off.");
    host.ShowEndOfMessages();
  }
}

}  // namespace qf
