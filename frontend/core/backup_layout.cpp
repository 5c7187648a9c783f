/*
 * Answers fixed questions about each chip family from tables and bit tests: its names, its AVR
 * memories, its default folder name and its protection bits. The functions touch no chip and no
 * file; whether a folder name is in use is asked through a callback. The PIC functions share one
 * table, searched by exact part name.
 */
#include "frontend/core/backup_layout.h"

#include <array>

#include "frontend/core/text_helpers.h"

namespace qf {

std::string_view FamilyFirmware(BackupFamily family) {
  switch (family) {
    case BackupFamily::Avr:
      return "AVR Flasher (STK500v2)";
    case BackupFamily::Pic:
      return "Pic16F Flasher";
    case BackupFamily::Mcs:
      return "MCS Flasher";
  }
  return {};
}

std::string_view FamilyTitle(BackupFamily family) {
  switch (family) {
    case BackupFamily::Avr:
      return "AVR";
    case BackupFamily::Pic:
      return "PIC";
    case BackupFamily::Mcs:
      return "AT89S";
  }
  return {};
}

// Built on the first call and kept for the program's life, so callers may hold the reference and
// the names in it.
const std::vector<AvrMemory>& AvrMemories() {
  static const std::vector<AvrMemory> memories = {
      {"flash", false, true}, {"eeprom", false, true},     {"lfuse", true, true},
      {"hfuse", true, true},  {"efuse", true, true},       {"fuse", true, true},
      {"lock", false, true},  {"signature", false, false}, {"calibration", false, false},
  };
  return memories;
}

std::string AvrMemoryFile(std::string_view memory) { return std::string(memory) + ".bin"; }

// For "/home/a/x.hex", "m328p" and "2027-01-02" this gives "/home/a/m328p-2027-01-02", then the
// same with "-2" if that is taken. A part with no usable character becomes "chip".
std::string DefaultBackupFolder(std::string_view lastFile, std::string_view part,
                                std::string_view date,
                                const std::function<bool(const std::string&)>& taken) {
  std::string base;
  for (char c : part) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                    c == '-' || c == '_';
    if (ok) base += c;
  }
  if (base.empty()) base = "chip";
  base += "-";
  base += date;
  const std::string dir = DirectoryPart(lastFile);
  // DirectoryPart gives "/" for a file in the root folder.
  const std::string head = dir.empty() || dir.back() == '/' ? dir : dir + "/";
  std::string name = head + base;
  // The count stops at "-999", which is returned even if taken; AskNewBackupFolder checks the
  // final name again. An empty callback accepts the first name.
  for (int n = 2; taken && taken(name) && n < 1000; ++n)
    name = head + base + "-" + std::to_string(n);
  return name;
}

bool IsUsableBackupFolder(std::string_view folder) {
  return !folder.empty() && folder.find(':') == std::string_view::npos &&
         folder.size() <= kMaxTextLength;
}

// Lock bits are active low, so 0 means programmed. 0xFC ends in 00 and is both read- and
// write-protected; 0xFE ends in 10 and is only write-protected; 0xFF is neither.
bool AvrReadProtected(std::uint8_t lock) { return (lock & 0x03) == 0x00; }
bool AvrWriteProtected(std::uint8_t lock) { return (lock & 0x03) != 0x03; }

namespace {

// One row per part; the masks pick its protection bits out of the configuration word.
struct PicCp {
  std::string_view Part;
  std::uint16_t CpMask;   // program memory protection bits (0 = protected)
  std::uint16_t CpdMask;  // data protection bit, 0 for none
  bool Calibration;
};

// Names are lower case and matched whole, so "PIC16F84" or a part not listed is unknown, not
// unprotected.
constexpr std::array<PicCp, 23> kPicCp = {{
    {"pic12f629", 0x0080, 0x0100, true},   {"pic12f675", 0x0080, 0x0100, true},
    {"pic16f630", 0x0080, 0x0100, true},   {"pic16f676", 0x0080, 0x0100, true},
    {"pic16f84", 0x3FF0, 0, false},        {"pic16f84a", 0x3FF0, 0, false},
    {"pic16f87", 0x2000, 0x0100, false},   {"pic16f88", 0x2000, 0x0100, false},
    {"pic16f627", 0x3C00, 0x0100, false},  {"pic16f628", 0x3C00, 0x0100, false},
    {"pic16f627a", 0x2000, 0x0100, false}, {"pic16f628a", 0x2000, 0x0100, false},
    {"pic16f648a", 0x2000, 0x0100, false}, {"pic16f684", 0x0040, 0x0080, false},
    {"pic16f690", 0x0040, 0x0080, false},  {"pic16f877", 0x3030, 0x0100, false},
    {"pic16f877a", 0x2000, 0x0100, false}, {"pic16f882", 0x0040, 0x0080, false},
    {"pic16f883", 0x0040, 0x0080, false},  {"pic16f884", 0x0040, 0x0080, false},
    {"pic16f886", 0x0040, 0x0080, false},  {"pic16f887", 0x0040, 0x0080, false},
    {"pic16f887a", 0x2000, 0x0100, false},
}};

const PicCp* FindPic(std::string_view part) {
  for (const PicCp& p : kPicCp) {
    if (p.Part == part) return &p;
  }
  return nullptr;
}

}  // namespace

// For pic16f877 (mask 0x3030) a word of 0x3FFF leaves all mask bits set, so the program is open;
// 0x0FCF clears them and it is protected. One cleared bit is enough.
std::optional<PicProtection> PicProtectionOf(std::string_view part, std::uint16_t configWord) {
  const PicCp* p = FindPic(part);
  if (p == nullptr) return std::nullopt;
  PicProtection protection;
  // Any programmed CP bit protects: the older parts clear several together.
  protection.Program = (configWord & p->CpMask) != p->CpMask;
  // A zero mask means the part has no data protection bit; without the first test such a part
  // would read as protected.
  protection.Data = p->CpdMask != 0 && (configWord & p->CpdMask) == 0;
  return protection;
}

// An unknown part gives false here, the same as a known part without calibration.
bool PicHasCalibration(std::string_view part) {
  const PicCp* p = FindPic(part);
  return p != nullptr && p->Calibration;
}

}  // namespace qf
