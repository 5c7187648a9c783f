/*
 * Builds the command lines that save a chip's contents to files, identify it and write a backup
 * back, using avrdude for AVR, ardpicprog for PIC and hexmuleide for the remaining read. The AVR
 * reads walk the shared memory list and name one file per memory inside the backup folder.
 */
#include "frontend/core/backup_commands.h"

#include "frontend/core/backup_layout.h"

namespace qf {

namespace {

CommandLine AvrHead(std::string_view partId, std::string_view port, std::string_view clockOption) {
  CommandLine c;
  // There is no -V here, so avrdude verifies what a restore writes.
  c.Fixed("avrdude -c stk500v2 -b 115200 -p ")
      .Value(partId)
      .Fixed(" -P ")
      .Value(port)
      .Fixed(clockOption);
  return c;
}

// Saves one memory as raw binary (the last ":r") under the name AvrMemoryFile gives it. The slash
// is added here, so the folder comes without one.
void AddRead(CommandLine& c, std::string_view memory, std::string_view folder) {
  c.Fixed(" -U ")
      .Fixed(memory)
      .Fixed(":r:")
      .Value(std::string(folder) + "/" + AvrMemoryFile(memory))
      .Fixed(":r");
}

}  // namespace

CommandLine AvrReadAllCommand(std::string_view partId, std::string_view port,
                              std::string_view clockOption, std::string_view folder, bool force) {
  CommandLine c = AvrHead(partId, port, clockOption);
  if (force) c.Fixed(" -F");
  c.Fixed(" -v");
  for (const AvrMemory& m : AvrMemories()) AddRead(c, m.Name, folder);
  return c;
}

CommandLine AvrIdentityCommand(std::string_view partId, std::string_view port,
                               std::string_view clockOption, std::string_view folder, bool force) {
  CommandLine c = AvrHead(partId, port, clockOption);
  if (force) c.Fixed(" -F");
  for (const AvrMemory& m : AvrMemories()) {
    // Picks just the small memories that tell one chip from another, which spares reading the
    // large ones.
    if (m.Fuse || m.Name == "lock" || m.Name == "signature") AddRead(c, m.Name, folder);
  }
  return c;
}

CommandLine AvrRestoreCommand(std::string_view partId, std::string_view port,
                              std::string_view clockOption,
                              const std::vector<AvrRestoreStep>& steps, bool force) {
  CommandLine c = AvrHead(partId, port, clockOption);
  if (force) c.Fixed(" -F");
  // avrdude erases first and then runs the steps in the order given. Nothing is sorted here, so a
  // step that locks the chip belongs last.
  c.Fixed(" -e");
  for (const AvrRestoreStep& s : steps) {
    c.Fixed(" -U ").Fixed(s.Memory).Fixed(":w:");
    // A step without a file carries its value as text, written as an immediate (":m"); otherwise
    // the raw file is used.
    if (s.File.empty()) {
      c.Value(s.Value).Fixed(":m");
    } else {
      c.Value(s.File).Fixed(":r");
    }
  }
  return c;
}

namespace {

void PicHead(CommandLine& c, std::string_view part) {
  c.Fixed("--speed 19200");
  // An empty part leaves out -d, so no device is named to ardpicprog.
  if (!part.empty()) c.Fixed(" -d ").Value(part);
}

}  // namespace

CommandLine PicReadAllCommand(std::string_view part, std::string_view port,
                              std::string_view fileName) {
  CommandLine c;
  c.Fixed("ardpicprog ");
  PicHead(c, part);
  c.Fixed(" -p ").Value(port).Fixed(" -o ").Value(fileName);
  return c;
}

CommandLine PicIdentityCommand(std::string_view part, std::string_view port) {
  CommandLine c;
  c.Fixed("ardpicprog ");
  PicHead(c, part);
  // With neither an input nor an output file, no contents are saved or burned.
  c.Fixed(" -p ").Value(port);
  return c;
}

CommandLine PicRestoreCommand(std::string_view part, std::string_view port,
                              std::string_view fileName, bool savedCalibration) {
  CommandLine c;
  // Both variants erase before burning; only savedCalibration adds the flag that lets the
  // calibration words be overwritten.
  c.Fixed(savedCalibration ? "ardpicprog --erase --force-calibration --burn "
                           : "ardpicprog --erase --burn ");
  PicHead(c, part);
  c.Fixed(" -p ").Value(port).Fixed(" -i ").Value(fileName);
  return c;
}

CommandLine PicVersionCommand() {
  CommandLine c;
  c.Fixed("ardpicprog --version");
  return c;
}

CommandLine McsReadCommand(std::string_view port, std::string_view fileName) {
  CommandLine c;
  c.Fixed("hexmuleide rd ").Value(port).Fixed(" ").Value(fileName);
  return c;
}

}  // namespace qf
