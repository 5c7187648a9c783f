// The manifest of a chip backup: a plain text file beside the memory files that names the
// chip, the tools and every file with its SHA-256, so a restore can refuse a damaged copy or
// another chip before it writes anything.
//
//   quillforge-backup 1
//   family avr                      avr, pic or mcs
//   part m328p                      the part the tools were told (avrdude -p, ardpicprog -d)
//   signature 1e950f                what the chip said it is
//   date 2027-01-02T08:36:00Z
//   tool avrdude 7.1                one line per tool
//   firmware AVR Flasher (STK500v2)
//   protected no                    yes: the chip was read-protected, the copy is worthless
//   file flash flash.bin <sha256>   memory, file name in the folder, 64 hex digits
//   end
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qf {

enum class BackupFamily { Avr, Pic, Mcs };

inline constexpr std::string_view kManifestName = "manifest.txt";

struct ManifestFile {
  std::string Memory;
  std::string Name;
  std::string Sha256;  // 64 lower-case hexadecimal digits
  bool operator==(const ManifestFile&) const = default;
};

struct BackupManifest {
  BackupFamily Family = BackupFamily::Avr;
  std::string Part;
  std::string Signature;
  std::string Date;
  std::vector<std::string> Tools;
  std::string Firmware;
  bool ReadProtected = false;
  std::vector<ManifestFile> Files;
  bool operator==(const BackupManifest&) const = default;

  const ManifestFile* File(std::string_view memory) const;
};

std::string_view FamilyWord(BackupFamily family);

std::string WriteManifest(const BackupManifest& manifest);

// The manifest, or the first fault with its line number ("manifest line 4: ...").
struct ManifestReading {
  std::optional<BackupManifest> Manifest;
  std::string Error;
};
ManifestReading ReadManifest(std::string_view text);

// A file name a manifest may hold: letters, digits, "-", "_" and ".", not starting with a dot,
// so a manifest can never point outside its folder.
bool IsPlainFileName(std::string_view name);

}  // namespace qf
