/*
 * Builds avrdude command lines piece by piece and parses the text a fuse read prints. Most
 * commands for a chip in the programmer start from one shared head, to which port, clock and
 * memory operations are appended in the order avrdude is to carry them out. The fuse functions
 * take memory names from the part's table row, and FuseReadback uses the same row to put each
 * printed value back in its place. Its lines must arrive in output order, because a value belongs
 * to the memory named before it.
 */
#include "frontend/core/avrdude_commands.h"

#include "common/hex_digits.h"
#include "frontend/core/text_helpers.h"

namespace qf {

namespace {

// Two blanks stand before "-p": the head ends with one and the part piece starts with one.
CommandLine Head(std::string_view partId) {
  CommandLine c;
  c.Fixed("avrdude -c stk500v2 -V -b 115200 ").Fixed(" -p ").Value(partId);
  return c;
}

// The head, then the port and the clock the dialog chose, as every flash job passes them.
CommandLine HeadOnPort(std::string_view partId, std::string_view port,
                       std::string_view clockOption) {
  CommandLine c = Head(partId);
  // The clock option follows the port with nothing in between, so a non-empty one must bring its
  // own leading blank.
  c.Fixed(" -P ").Value(port).Fixed(clockOption);
  return c;
}

}  // namespace

CommandLine AvrFlashWriteCommand(std::string_view partId, std::string_view port,
                                 std::string_view clockOption, std::string_view fileName) {
  CommandLine c = HeadOnPort(partId, port, clockOption);
  // No format is given, so avrdude detects the file's format itself. When reading, its default
  // would be raw binary, hence the ":i" there.
  c.Fixed(" -U flash:w:").Value(fileName);
  return c;
}

CommandLine AvrFlashReadCommand(std::string_view partId, std::string_view port,
                                std::string_view clockOption, std::string_view fileName) {
  CommandLine c = HeadOnPort(partId, port, clockOption);
  c.Fixed(" -U flash:r:").Value(fileName).Fixed(":i");
  return c;
}

CommandLine AvrIdentifyCommand(std::string_view partId, std::string_view port,
                               std::string_view clockOption) {
  CommandLine c = HeadOnPort(partId, port, clockOption);
  // Without any -U, avrdude only connects and reads the signature; no memory is written.
  c.Fixed(" -F");
  return c;
}

CommandLine AvrFlashVerifyCommand(std::string_view partId, std::string_view port,
                                  std::string_view clockOption, std::string_view fileName) {
  CommandLine c = HeadOnPort(partId, port, clockOption);
  // The head's -V turns off only the automatic check after a write; an explicit "v" operation
  // still compares.
  c.Fixed(" -U flash:v:").Value(fileName).Fixed(":i");
  return c;
}

CommandLine FuseReadCommand(std::string_view partId, std::string_view port) {
  // A listed part is asked only for bytes it has and ISP can read; an unlisted id falls back to
  // the four usual names.
  if (const AvrFuseRow* row = AvrFuseRowOf(partId)) {
    return FuseReadCommand(*row, port, kFuseBitClock);
  }
  CommandLine c = Head(partId);
  c.Fixed(" -B 10 -P ")
      .Value(port)
      .Fixed(" -U lfuse:r:-:h -U hfuse:r:-:h -U efuse:r:-:h -U lock:r:-:h");
  return c;
}

CommandLine FirmwareInstallCommand(std::string_view port, std::string_view imagePath) {
  CommandLine c;
  // Does not use Head, which selects stk500v2: here the board itself is programmed, through its
  // Arduino bootloader.
  c.Fixed("avrdude -c arduino -p m328p -P ")
      .Value(port)
      .Fixed(" -b 115200 -V -U flash:w:")
      .Value(imagePath)
      .Fixed(":i");
  return c;
}

CommandLine AvrdudeVersionCommand() {
  CommandLine c;
  c.Fixed("avrdude --version");
  return c;
}

FuseWritePlan PlanFuseWrite(std::string_view partId, std::string_view port,
                            const FuseDialogData& data) {
  static const char* const kDefaultMemories[] = {"lfuse", "hfuse", "efuse", "lock"};
  const AvrFuseRow* row = AvrFuseRowOf(partId);
  // A part whose first byte is called plain "fuse" has no low fuse, so the message must not speak
  // of one.
  const bool single =
      row != nullptr &&
      std::string_view(row->Bytes[0].Memory != nullptr ? row->Bytes[0].Memory : "") == "fuse";
  struct Fuse {
    const std::string& Value;
    const char* Name;
  };
  const Fuse fuses[] = {
      {data.LowFuse, single ? "Value for Fuse is not" : "Value for Lo-Fuse is not"},
      {data.HighFuse, "Value for Hi-Fuse is not"},
      {data.ExtFuse, "Value for Ex-Fuse is not"},
      {data.LockBits, "Value for lockbits is not"},
  };
  FuseWritePlan plan;
  CommandLine c = Head(partId);
  c.Fixed(" -B 10 -P ").Value(port).Fixed(" ");
  for (int r = 0; r < kFuseRowCount; ++r) {
    // Bit r of the mask ticks row r, in the order low, high, extended, lock. Mask 5 with "62" and
    // "ff" yields lfuse:w:0x62 and efuse:w:0xff; unticked text is not even checked.
    if ((data.FuseMask & (1u << r)) == 0) continue;
    const Fuse& f = fuses[r];
    if (!IsHexByteText(f.Value)) {
      // Leaves Command unset, so one bad value stops the whole write, including the good values
      // before it.
      plan.InvalidValueLine = f.Name;
      return plan;
    }
    const char* memory = row != nullptr ? row->Bytes[r].Memory : kDefaultMemories[r];
    if (memory == nullptr) continue;  // the part has no such byte: the guard refuses it
    c.Fixed("-U ").Fixed(memory).Fixed(":w:0x").Value(f.Value).Fixed(":m ");
  }
  plan.Command = std::move(c);
  return plan;
}

namespace {

void BitClockAndPort(CommandLine& c, std::string_view port, int bitClock) {
  c.Fixed(" -B " + std::to_string(bitClock) + " -P ").Value(port);
}

}  // namespace

FuseValues ReadableBytes(const AvrFuseRow& row) {
  FuseValues asked;
  for (int r = 0; r < kFuseRowCount; ++r) {
    if (row.Bytes[r].Memory != nullptr && row.Bytes[r].Readable != 0) {
      // FuseReadCommand and Succeeded test only whether a byte is set here; the factory value just
      // fills the slot.
      asked.Bytes[r] = row.Bytes[r].Factory;
    }
  }
  return asked;
}

CommandLine FuseReadCommand(const AvrFuseRow& row, std::string_view port, int bitClock) {
  CommandLine c = Head(row.PartId);
  BitClockAndPort(c, port, bitClock);
  const FuseValues asked = ReadableBytes(row);
  for (int r = 0; r < kFuseRowCount; ++r) {
    if (asked.Bytes[r]) c.Fixed(" -U ").Fixed(row.Bytes[r].Memory).Fixed(":r:-:h");
  }
  return c;
}

CommandLine FuseWriteCommand(const AvrFuseRow& row, std::string_view port, int bitClock,
                             const FuseValues& values) {
  CommandLine c = Head(row.PartId);
  BitClockAndPort(c, port, bitClock);
  for (int r = 0; r < kFuseRowCount; ++r) {
    if (!values.Bytes[r] || row.Bytes[r].Memory == nullptr) continue;
    c.Fixed(" -U ")
        .Fixed(row.Bytes[r].Memory)
        .Fixed(":w:0x")
        .Value(HexPair(*values.Bytes[r]))
        .Fixed(":m");
  }
  // Read back in the same run: -V leaves the check to us, and a mismatch is named by bit.
  for (int r = 0; r < kFuseRowCount; ++r) {
    // All writes come before the first read. A byte ISP cannot read is written but not asked for
    // again.
    if (!values.Bytes[r] || row.Bytes[r].Memory == nullptr || row.Bytes[r].Readable == 0) {
      continue;
    }
    c.Fixed(" -U ").Fixed(row.Bytes[r].Memory).Fixed(":r:-:h");
  }
  return c;
}

CommandLine ClockOutputCommand(std::string_view partId, std::string_view port, bool on) {
  CommandLine c;
  // The word "sh" after the script becomes $0, so "$@" starts at avrdude. The doubled backslashes
  // leave \n for printf to turn into line ends, and "quit" closes the terminal.
  c.Fixed("sh -c ")
      .Value(on ? "printf 'fosc 1M\\nquit\\n' | \"$@\"" : "printf 'fosc off\\nquit\\n' | \"$@\"")
      .Fixed(" sh avrdude -c stk500v2 -b 115200 -p ")
      .Value(partId)
      .Fixed(" -P ")
      .Value(port)
      .Fixed(" -F -t");
  return c;
}

void FuseReadback::Line(std::string_view line) {
  // "avrdude: reading hfuse memory ..." names the memory whose value follows.
  constexpr std::string_view kReading = "reading ";
  if (const std::size_t at = line.find(kReading); at != std::string_view::npos) {
    const std::string_view rest = line.substr(at + kReading.size());
    const std::size_t end = rest.find(" memory");
    if (end != std::string_view::npos) {
      // Forgets the previous memory first: if the name is not one of this part's, a value that
      // follows counts as damaged instead of landing in the wrong row.
      pending_ = -1;
      for (int r = 0; r < kFuseRowCount; ++r) {
        if (row_.Bytes[r].Memory != nullptr && rest.substr(0, end) == row_.Bytes[r].Memory) {
          pending_ = r;
        }
      }
      return;
    }
  }
  for (std::string_view mark :
       {"initialization failed", "Device signature = 0x000000", "device signature = 0x000000",
        "Invalid device signature", "target doesn't answer", "device signature = 0xffffff"}) {
    if (line.find(mark) != std::string_view::npos) noAnswer_ = true;
  }
  // After one damaged value no more are stored, though the no-answer marks above are still looked
  // for.
  if (failed_ || line.size() < 2 || UpperText(line.substr(0, 2)) != "0X") return;
  const std::string_view digits = line.substr(2);
  const int high = digits.size() >= 1 ? HexDigitValue(digits[0]) : -1;
  // -2 means there is no second digit, -1 that it is not hexadecimal. "0xd9" gives 13 * 16 + 9 =
  // 217, "0x5" gives 5, and "0x5g" fails.
  const int low = digits.size() >= 2 ? HexDigitValue(digits[1]) : -2;
  if (pending_ < 0 || high < 0 || low == -1 || digits.size() > 2) {
    failed_ = true;  // a value for no memory, "0x" alone, or not one or two digits
    return;
  }
  values_.Bytes[pending_] = static_cast<std::uint8_t>(low < 0 ? high : high * 16 + low);
  // One name covers one value; a second value without a new name is a failure.
  pending_ = -1;
}

bool FuseReadback::Succeeded(int exitStatus, const FuseValues& asked) const {
  if (exitStatus != 0 || failed_) return false;
  for (int r = 0; r < kFuseRowCount; ++r) {
    // Exit status 0 is not enough, since a skipped memory leaves its value unset.
    if (asked.Bytes[r] && !values_.Bytes[r]) return false;
  }
  return true;
}

}  // namespace qf
