// What a backup of each family holds: the memories, their file names, which firmware the Uno
// must run, the folder name rule and how a read-protected chip shows in what was read.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/core/backup_manifest.h"

namespace qf {

// The Firmwares menu entry the Uno must run for a family's tool.
std::string_view FamilyFirmware(BackupFamily family);
// "AVR", "PIC", "AT89S": how messages name a family.
std::string_view FamilyTitle(BackupFamily family);

// The AVR memories avrdude is asked for, in reading order. A part lacks some (avrdude skips
// them and writes no file); the fuse bytes are those the part has of lfuse, hfuse, efuse and
// fuse (the single fuse byte of the older parts).
struct AvrMemory {
  std::string_view Name;
  bool Fuse;      // written back only when it differs from the chip's, after asking
  bool Writable;  // signature and calibration are read-only over ISP
};
const std::vector<AvrMemory>& AvrMemories();
std::string AvrMemoryFile(std::string_view memory);  // "flash" -> "flash.bin"

inline constexpr std::string_view kPicImageFile = "chip.hex";
inline constexpr std::string_view kMcsImageFile = "flash.hex";

// "<folder of lastFile>/<part>-<date>", with "-2", "-3"... appended while taken(name) says
// the name is in use. The part keeps letters, digits, "-" and "_"; date is "YYYY-MM-DD".
std::string DefaultBackupFolder(std::string_view lastFile, std::string_view part,
                                std::string_view date,
                                const std::function<bool(const std::string&)>& taken);

// A folder name avrdude's -U can carry: no ":" (it separates the fields) and not empty.
bool IsUsableBackupFolder(std::string_view folder);

// AVR lock byte: lock mode 3 (LB2 and LB1 programmed) forbids verification, so flash and
// EEPROM read back as garbage. Mode 2 forbids programming only; reads are good.
bool AvrReadProtected(std::uint8_t lock);
bool AvrWriteProtected(std::uint8_t lock);

// PIC code protection from the configuration word at 0x2007 (bits are active low): program
// memory (CP) and EEPROM (CPD). Unknown parts give nullopt.
struct PicProtection {
  bool Program = false;
  bool Data = false;
};
std::optional<PicProtection> PicProtectionOf(std::string_view part, std::uint16_t configWord);
// Parts with factory calibration: OSCCAL at program word 0x3FF and the bandgap bits 13:12 of
// the configuration word.
bool PicHasCalibration(std::string_view part);

}  // namespace qf
