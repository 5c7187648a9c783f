/*
 * Builds the avrdude command lines and collects the bytes that a fuse read prints. The commands
 * for a chosen part start from Head and add port and operations. Option text goes in through
 * Fixed, which splits at blanks; ports, part ids and file names go in through Value, which keeps
 * them whole. FuseReadParser takes the tool's output line by line, and its bytes count as a full
 * read once Succeeded accepts the exit status.
 */
#include "frontend/core/avrdude_commands.h"

#include "frontend/core/text_helpers.h"

namespace qf {

namespace {

// Two blanks stand before "-p": the head ends with one and the part piece starts with one.
CommandLine Head(std::string_view partId) {
  CommandLine c;
  c.Fixed("avrdude -c stk500v2 -V -b 115200 ").Fixed(" -p ").Value(partId);
  return c;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

CommandLine AvrFlashWriteCommand(std::string_view partId, std::string_view port,
                                 std::string_view clockOption, std::string_view fileName) {
  CommandLine c = Head(partId);
  // clockOption brings its own leading blank, as in " -B 5"; without it the option would be glued
  // to the port.
  c.Fixed(" -P ").Value(port).Fixed(clockOption).Fixed(" -U flash:w:").Value(fileName);
  return c;
}

CommandLine AvrFlashReadCommand(std::string_view partId, std::string_view port,
                                std::string_view clockOption, std::string_view fileName) {
  CommandLine c = Head(partId);
  c.Fixed(" -P ").Value(port).Fixed(clockOption).Fixed(" -U flash:r:").Value(fileName).Fixed(":i");
  return c;
}

CommandLine FuseReadCommand(std::string_view partId, std::string_view port) {
  CommandLine c = Head(partId);
  // "-" sends the values to standard output and "h" prints them in hex. FuseReadParser tells the
  // bytes apart by this order alone.
  c.Fixed(" -B 10 -P ").Value(port).Fixed(
      " -U lfuse:r:-:h -U hfuse:r:-:h -U efuse:r:-:h -U lock:r:-:h");
  return c;
}

CommandLine FirmwareInstallCommand(std::string_view port, std::string_view imagePath) {
  CommandLine c;
  c.Fixed("avrdude -c arduino -p m328p -P ").Value(port).Fixed(" -b 115200 -V -U flash:w:")
      .Value(imagePath).Fixed(":i");
  return c;
}

CommandLine AvrdudeVersionCommand() {
  CommandLine c;
  c.Fixed("avrdude --version");
  return c;
}

FuseWritePlan PlanFuseWrite(std::string_view partId, std::string_view port,
                            const FuseDialogData& data) {
  struct Fuse {
    unsigned Bit;
    const std::string& Value;
    const char* Option;
    const char* Name;
  };
  const Fuse fuses[] = {
      {1, data.LowFuse, "-U lfuse:w:0x", "Value for Lo-Fuse is not"},
      {2, data.HighFuse, "-U hfuse:w:0x", "Value for Hi-Fuse is not"},
      {4, data.ExtFuse, "-U efuse:w:0x", "Value for Ex-Fuse is not"},
      {8, data.LockBits, "-U lock:w:0x", "Value for lockbits is not"},
  };
  FuseWritePlan plan;
  CommandLine c = Head(partId);
  c.Fixed(" -B 10 -P ").Value(port).Fixed(" ");
  for (const Fuse& f : fuses) {
    if ((data.FuseMask & f.Bit) == 0) continue;
    // One bad value drops the whole plan, Command staying empty, so the good fuses before it are
    // not written alone.
    if (!IsHexByteText(f.Value)) {
      plan.InvalidValueLine = f.Name;
      return plan;
    }
    // The blank after ":m" ends the word, since the next option starts without one. Value "D9" for
    // the high fuse gives "-U hfuse:w:0xD9:m ".
    c.Fixed(f.Option).Value(f.Value).Fixed(":m ");
  }
  plan.Command = std::move(c);
  return plan;
}

void FuseReadParser::Line(std::string_view line) {
  if (failed_ || line.size() < 2 || UpperText(line.substr(0, 2)) != "0X") return;
  ++valueLines_;
  if (valueLines_ > 4) return;  // later value lines are counted, nothing more
  const std::string_view digits = line.substr(2, 2);
  const int high = digits.size() >= 1 ? HexValue(digits[0]) : -1;
  // -2 means no second character and is allowed, -1 a second character that is no digit: "0xd9"
  // gives 217, "0x7" gives 7, "0x7 " fails.
  const int low = digits.size() >= 2 ? HexValue(digits[1]) : -2;
  if (high < 0 || low == -1) {
    failed_ = true;  // "0x" alone, a non-digit, or a digit followed by something else
    return;
  }
  bytes_[valueLines_ - 1] = static_cast<std::uint8_t>(low < 0 ? high : high * 16 + low);
}

bool FuseReadParser::Succeeded(int exitStatus) const {
  return exitStatus == 0 && !failed_ && valueLines_ >= 4;
}

std::optional<std::uint8_t> FuseReadParser::Byte(int i) const { return bytes_[i]; }

}  // namespace qf
