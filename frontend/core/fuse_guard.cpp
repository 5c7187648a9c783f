/*
 * Compares the fuse and lock bytes to be written with those the chip is taken to hold, and grades
 * the write. CheckFuseWrite walks the bytes and gathers values, notes, changes and dangers in one
 * FuseWriteCheck, whose level only rises; CheckClock adds what a new low byte does to the clock.
 * FuseWarningText words that result and needs the same reference values, or its "was" figures
 * would not fit the listed changes. ReadBackMismatches comes after the write and works on the
 * bytes read back.
 */
#include "frontend/core/fuse_guard.h"

#include <algorithm>

namespace qf {

namespace {

// A fuse or lock bit is programmed when it is 0: in FE only bit 0 is programmed.
bool Programmed(std::uint8_t value, int bit) { return ((value >> bit) & 1) == 0; }

// The meaning describes the programmed state, so the other direction adds ": off", as in "EESAVE
// unprogrammed (EEPROM kept through a chip erase: off)".
std::string BitChange(const FuseByteData& data, int bit, bool nowProgrammed) {
  std::string line = std::string(data.Memory) + " " + data.Bits[bit] +
                     (nowProgrammed ? " programmed" : " unprogrammed");
  const std::string_view meaning = BitMeaning(data.Bits[bit]);
  if (!meaning.empty()) {
    line +=
        nowProgrammed ? " (" + std::string(meaning) + ")" : " (" + std::string(meaning) + ": off)";
  }
  return line;
}

// Never lowers the level; std::max relies on GuardLevel's enumerators standing in rising order.
void Raise(FuseWriteCheck& check, GuardLevel level) { check.Level = std::max(check.Level, level); }

void Refuse(FuseWriteCheck& check, std::string why) {
  if (check.Level == GuardLevel::Refused) return;  // the first reason is the one shown
  check.Level = GuardLevel::Refused;
  check.Refusal = std::move(why);
}

// Compares the two settings by their text, so a change that leaves source and divider alone, such
// as one of the start-up time, adds nothing here. Nothing is said either when the part's clock
// cannot be decoded.
void CheckClock(const AvrFuseRow& row, std::uint8_t from, std::uint8_t to, FuseWriteCheck& check) {
  const auto before = DecodeClock(row, from);
  const auto after = DecodeClock(row, to);
  if (!before || !after || before->Text() == after->Text()) return;
  check.Changes.push_back("clock: " + after->Text() + " (was " + before->Text() + ")");
  const auto danger = [&](const std::string& what) {
    check.Dangers.push_back("clock: " + after->Source + ": " + what);
    Raise(check, GuardLevel::Danger);
  };
  // Skipped when only the divider changes: the chip then needs the same clock source on its pins
  // as before. A move to an internal clock raises no danger here, but can still be too slow for
  // the test below.
  if (after->Kind != before->Kind || after->Source != before->Source) {
    switch (after->Kind) {
      case ClockKind::ExternalClock:
        danger("the chip runs only with a clock on XTAL1; without one ISP gets no answer");
        break;
      case ClockKind::Crystal:
        danger("the chip runs only with a crystal on XTAL1/XTAL2, or a clock on XTAL1");
        break;
      case ClockKind::ExternalRc:
        danger("the chip runs only with an RC network on XTAL1");
        break;
      case ClockKind::Reserved:
      case ClockKind::Unknown:
        danger("the datasheet gives no clock for it; the chip may not run");
        break;
      case ClockKind::Internal:
        break;
    }
  }
  // Only a step from fast enough to too slow counts; a chip that was already slow has been reached
  // at that speed.
  if (NeedsSlowerIsp(*after) && !NeedsSlowerIsp(*before)) {
    // The AVR Flasher firmware enters at 20 us SCK phases and slows down by itself for the
    // parts whose clock fuses it reads; a chip slower than that entry clock, or a part it does
    // not know, is reached only by Rescue's slower -B.
    constexpr unsigned kFirmwareEntryLowestHz = 100000;
    // Two 20 us phases make a 25 kHz SCK, and four chip clocks for each SCK period give the
    // 100000. The internal 128 kHz oscillator is above that; with CKDIV8 it runs at 16000 Hz and
    // is not.
    const bool entryReaches = after->LowestHz > kFirmwareEntryLowestHz;
    check.Dangers.push_back(
        "clock: " + after->Text() + ": too slow for F4's ISP clock; " +
        (entryReaches ? "the AVR Flasher firmware slows down for it on the parts it knows, "
                        "else only Rescue reaches the chip"
                      : "only Rescue reaches the chip then"));
    Raise(check, GuardLevel::Danger);
  }
}

}  // namespace

FuseValues FactoryValues(const AvrFuseRow& row) {
  FuseValues values;
  for (int r = 0; r < kFuseRowCount; ++r) {
    if (row.Bytes[r].Memory != nullptr) values.Bytes[r] = row.Bytes[r].Factory;
  }
  return values;
}

// A refusal does not end the walk, so Values, Changes and Dangers can hold entries although
// nothing may run: look at Level first. Bytes absent from wanted are neither checked nor written.
FuseWriteCheck CheckFuseWrite(const AvrFuseRow& row, const std::string& deviceName,
                              const FuseValues& wanted, const FuseValues& reference) {
  FuseWriteCheck check;
  for (int r = 0; r < kFuseRowCount; ++r) {
    if (!wanted.Bytes[r]) continue;
    const FuseByteData& data = row.Bytes[r];
    static const char* const kRowNames[] = {"low fuse", "high fuse", "extended fuse", "lock"};
    if (data.Memory == nullptr) {
      Refuse(check, "The " + deviceName + " has no " + kRowNames[r] + " byte.");
      continue;
    }
    if (data.Writable == 0) {
      Refuse(check, "The " + std::string(data.Memory) + " byte of the " + deviceName +
                        " cannot be written over ISP.");
      continue;
    }
    const std::uint8_t typed = *wanted.Bytes[r];
    // KeepOne forces its bits to 1 before anything is compared: 05 typed with a KeepOne of F8
    // becomes FD. All the checks below use this value, not the typed one.
    const std::uint8_t value = typed | data.KeepOne;
    check.Values.Bytes[r] = value;
    if (value != typed) {
      check.Notes.push_back(std::string(data.Memory) + " " + HexPair(typed) + " is written " +
                            HexPair(value) + ": its unused and reserved bits stay 1");
    }
    const std::uint8_t from = reference.Bytes[r].value_or(data.Factory);
    for (int bit = 0; bit < 8; ++bit) {
      // Bits without a name are passed over, so a reserved bit that differs from the reference is
      // no change to report.
      if (data.Bits[bit] == nullptr || Programmed(from, bit) == Programmed(value, bit)) continue;
      const bool nowProgrammed = Programmed(value, bit);
      // Reached only for a bit that would change, so a byte may carry a bit ISP cannot write as
      // long as it keeps the reference's state.
      if (((data.Writable >> bit) & 1) == 0) {
        Refuse(check, std::string(data.Bits[bit]) + " cannot be changed over ISP: " + data.Memory +
                          " " + HexPair(value) + " would change it (the chip has " + HexPair(from) +
                          ").");
        continue;
      }
      check.Changes.push_back(BitChange(data, bit, nowProgrammed));
      // The three danger classes below concern programming a bit, from 1 to 0; unprogramming one
      // is listed as a change only.
      if (!nowProgrammed) continue;
      const std::uint8_t mask = static_cast<std::uint8_t>(1u << bit);
      // The gravest class is tested first and one bit gets one danger line: a bit in both IspGone
      // and LocksMemory asks for the typed device name.
      if (data.IspGone & mask) {
        check.Dangers.push_back(std::string(data.Bits[bit]) + ": " +
                                std::string(BitMeaning(data.Bits[bit])));
        Raise(check, GuardLevel::TypeName);
      } else if (data.DebugWire & mask) {
        check.Dangers.push_back(std::string(data.Bits[bit]) + ": " +
                                std::string(BitMeaning(data.Bits[bit])));
        Raise(check, GuardLevel::Danger);
      } else if (data.LocksMemory & mask) {
        check.Dangers.push_back(std::string(data.Bits[bit]) +
                                ": flash and EEPROM locked until "
                                "a chip erase, which also erases the flash");
        Raise(check, GuardLevel::Danger);
      }
    }
    // DecodeClock looks for the CKSEL and CKDIV8 bits in the low byte, so the other bytes cannot
    // alter its answer.
    if (static_cast<FuseRow>(r) == FuseRow::Low) CheckClock(row, from, value, check);
  }
  return check;
}

std::string FuseWarningText(const std::string& deviceName, const AvrFuseRow& row,
                            const FuseWriteCheck& check, const FuseValues& reference,
                            bool fromChip) {
  // The limit shortens only the list of changes, never the dangers: ten changes give eight lines
  // and "and 2 more".
  constexpr std::size_t kMostChangeLines = 8;
  std::string text = "Write to the " + deviceName + ":\n";
  std::string values;
  for (int r = 0; r < kFuseRowCount; ++r) {
    if (!check.Values.Bytes[r]) continue;
    const FuseByteData& data = row.Bytes[r];
    // The same fallback as in CheckFuseWrite: a byte missing from the reference counts as holding
    // its factory value.
    const std::uint8_t from = reference.Bytes[r].value_or(data.Factory);
    if (!values.empty()) values += ", ";
    values += std::string(data.Memory) + " " + HexPair(*check.Values.Bytes[r]);
    values += from == *check.Values.Bytes[r] ? " (unchanged)" : " (was " + HexPair(from) + ")";
  }
  text += values + "\n";
  for (const std::string& danger : check.Dangers) text += "DANGER: " + danger + "\n";
  text += fromChip ? "Changes against the values last read:\n"
                   : "Nothing was read: changes against the factory values:\n";
  if (check.Changes.empty()) text += "  none\n";
  for (std::size_t i = 0; i < check.Changes.size() && i < kMostChangeLines; ++i) {
    text += "  " + check.Changes[i] + "\n";
  }
  if (check.Changes.size() > kMostChangeLines) {
    text += "  and " + std::to_string(check.Changes.size() - kMostChangeLines) +
            " more (all in Messages)\n";
  }
  for (const std::string& note : check.Notes) text += note + "\n";
  if (check.Level == GuardLevel::TypeName) {
    text += "To write anyway, type " + deviceName + " below, then Write (Alt+W).";
  } else {
    text += "Write these values? Write (Alt+W) writes; Enter or Esc does not.";
  }
  return text;
}

std::vector<std::string> ReadBackMismatches(const AvrFuseRow& row, const FuseValues& written,
                                            const FuseValues& readBack) {
  std::vector<std::string> lines;
  for (int r = 0; r < kFuseRowCount; ++r) {
    if (!written.Bytes[r]) continue;
    const FuseByteData& data = row.Bytes[r];
    if (data.Readable == 0) continue;  // ISP cannot read it: the write notes that
    if (!readBack.Bytes[r]) {
      lines.push_back(std::string(data.Memory) + " was not read back");
      continue;
    }
    const std::uint8_t want = *written.Bytes[r];
    const std::uint8_t got = *readBack.Bytes[r];
    // Bits without a name, or that ISP cannot read, may come back different without meaning a
    // failed write. The loop below also needs this mask, since it prints Bits[bit], which is null
    // for an unnamed bit.
    const std::uint8_t compared = NamedBits(data) & data.Readable;
    if (((want ^ got) & compared) == 0) continue;
    std::string line =
        std::string(data.Memory) + " reads back " + HexPair(got) + ", not " + HexPair(want) + ":";
    for (int bit = 0; bit < 8; ++bit) {
      // For FA written and DA read back the difference is 20, so bit 5 is named, and as it is 0 in
      // DA it "is programmed".
      if ((((want ^ got) & compared) >> bit) & 1) {
        line += std::string(" ") + data.Bits[bit] +
                (Programmed(got, bit) ? " is programmed" : " is unprogrammed");
      }
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace qf
