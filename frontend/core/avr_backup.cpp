// AVR backup, restore and compare through avrdude and the STK500v2 firmware.
#include "frontend/core/backup_commands.h"
#include "frontend/core/backup_layout.h"
#include "frontend/core/backup_steps.h"
#include "frontend/core/device_tables.h"
#include "frontend/core/job.h"

namespace qf {

namespace {

constexpr BackupFamily kAvr = BackupFamily::Avr;

// What avrdude -v says about itself and the programmer.
struct AvrVersions {
  std::string Tool = "avrdude";
  std::string Firmware;
  void Line(std::string_view line) {
    constexpr std::string_view version = "avrdude: Version ";
    constexpr std::string_view firmware = "Firmware Version";
    if (line.substr(0, version.size()) == version) Tool = "avrdude " + std::string(line.substr(version.size()));
    const std::size_t at = line.find(firmware);
    const std::size_t colon = line.find(':', at);
    if (at != std::string_view::npos && colon != std::string_view::npos) {
      std::string_view value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
      Firmware = std::string(value);
    }
  }
};

bool KnownAvrPart(std::string_view part) {
  for (const AvrDevice& d : kAvrDevices) {
    if (part == d.PartId) return true;
  }
  return false;
}

std::optional<std::string> ReadOne(BackupContext& context, const std::string& folder,
                                   std::string_view memory) {
  return context.Files.Read(folder + "/" + AvrMemoryFile(memory));
}

std::optional<std::uint8_t> ByteOf(const std::optional<std::string>& bytes) {
  if (!bytes || bytes->size() != 1) return std::nullopt;
  return static_cast<std::uint8_t>((*bytes)[0]);
}

// Compares what a read put into chipFolder with the backup's files.
std::vector<MemoryVerdict> AvrVerdicts(BackupContext& context, const BackupManifest& manifest,
                                       const std::string& folder, const std::string& chipFolder) {
  std::vector<MemoryVerdict> verdicts;
  for (const AvrMemory& m : AvrMemories()) {
    const ManifestFile* saved = manifest.File(m.Name);
    if (saved == nullptr) continue;
    MemoryVerdict v{std::string(m.Name), std::nullopt, {}};
    const auto backup = context.Files.Read(folder + "/" + saved->Name);
    const auto chip = ReadOne(context, chipFolder, m.Name);
    if (!chip || !backup) {
      v.FirstDifference = 0;
      v.Note = "not read from the chip";
    } else {
      const MemoryImage a = RawImage(*backup);
      const MemoryImage b = RawImage(*chip);
      v.FirstDifference = FirstDifference(a, b, 0, std::max(ImageEnd(a), ImageEnd(b)));
      if (m.Name == "calibration" && v.FirstDifference) {
        v.Note = "differs (chip 0x" + HexBytesText(*chip) + ", backup 0x" + HexBytesText(*backup) +
                 "; it is the chip's own and is never written)";
      }
      if (m.Fuse || m.Name == "lock" || m.Name == "signature") {
        if (v.FirstDifference) {
          v.Note = "differs (chip 0x" + HexBytesText(*chip) + ", backup 0x" + HexBytesText(*backup) + ")";
        }
      }
    }
    verdicts.push_back(std::move(v));
  }
  return verdicts;
}

}  // namespace

void BackupAvr(BackupContext& context) {
  JobHost& host = context.Host;
  const Settings& s = JobSettings(host);
  const char* part = AvrDeviceAt(s.Record.AvrFlash.DeviceIndex, kDefaultAvrFlashDevice).PartId;
  const auto folder = AskNewBackupFolder(context, kAvr, s.Record.AvrFlash.FileName, part);
  if (!folder) return;
  StartJob(host, {"Backup of the AVR chip (" + std::string(part) + ", the F5 dialog's part) into " + *folder,
                  Separator(53), FirmwareLine(kAvr)});
  AvrVersions versions;
  if (!RunStep(context, kAvr, AvrReadAllCommand(part, s.PortPath, s.Record.IspClockOption, *folder),
               [&versions](std::string_view line) { versions.Line(line); })) {
    SayBackupFailed(context, *folder);
    return;
  }
  BackupManifest manifest;
  manifest.Family = kAvr;
  manifest.Part = part;
  manifest.Date = context.Files.NowUtc();
  manifest.Tools = {versions.Tool};
  manifest.Firmware = std::string(FamilyFirmware(kAvr)) +
                      (versions.Firmware.empty() ? "" : ", firmware version " + versions.Firmware);
  std::string kept;
  for (const AvrMemory& m : AvrMemories()) {
    const std::string name = AvrMemoryFile(m.Name);
    if (!context.Files.Exists(*folder + "/" + name)) continue;  // the part lacks it
    manifest.Files.push_back({std::string(m.Name), name, {}});
    kept += (kept.empty() ? "" : ", ") + std::string(m.Name);
  }
  const auto signature = ReadOne(context, *folder, "signature");
  manifest.Signature = signature && !signature->empty() ? HexBytesText(*signature) : "unknown";
  const auto lock = ByteOf(ReadOne(context, *folder, "lock"));
  manifest.ReadProtected = lock && AvrReadProtected(*lock);
  if (!SaveManifest(context, *folder, manifest)) return;
  context.LastFolder[static_cast<std::size_t>(kAvr)] = *folder;
  Say(host, Separator(53));
  Say(host, "Saved: " + kept);
  if (manifest.ReadProtected) {
    Say(host, "The chip is READ-PROTECTED (lock byte 0x" + HexByte(*lock) +
                  "): flash and EEPROM read back as garbage, so this copy is worthless.");
  }
  Say(host, "Backup done: " + *folder + "/" + std::string(kManifestName) + " (signature " +
                manifest.Signature + ")");
}

void RestoreAvr(BackupContext& context, const BackupManifest& manifest, const std::string& folder) {
  JobHost& host = context.Host;
  const Settings& s = JobSettings(host);
  if (!KnownAvrPart(manifest.Part)) {
    Say(host, "Restore refused: the manifest's part \"" + manifest.Part + "\" is not in the AVR list.");
    return;
  }
  if (manifest.ReadProtected) {
    Say(host, "Restore refused: the backup was read from a read-protected chip; its flash and EEPROM are worthless.");
    return;
  }
  if (!IsUsableBackupFolder(folder)) {
    // avrdude's -U would split the file name there and write some other file.
    Say(host, "Restore refused: avrdude cannot take a folder name with \":\"; rename the folder.");
    return;
  }
  std::string error;
  const auto scratch = context.Files.MakeScratch(error);
  if (!scratch) {
    Say(host, "Restore not started: " + error);
    return;
  }
  // -F: the chip is read whatever it is, so a wrong one can be named.
  if (!RunStep(context, kAvr,
               AvrIdentityCommand(manifest.Part, s.PortPath, s.Record.IspClockOption,
                                  scratch->Path(), true))) {
    Say(host, "Restore not started: the chip could not be read. Nothing was written.");
    return;
  }
  const auto chipSignature = ReadOne(context, scratch->Path(), "signature");
  const std::string found = chipSignature ? HexBytesText(*chipSignature) : "no signature";
  bool force = false;
  if (found != manifest.Signature) {
    if (!OverrideIdentity(context, manifest, "signature " + found)) return;
    force = true;
  }
  std::vector<FuseChange> changes;
  for (const AvrMemory& m : AvrMemories()) {
    const ManifestFile* saved = manifest.File(m.Name);
    if (!m.Fuse || saved == nullptr) continue;
    const auto backup = ByteOf(context.Files.Read(folder + "/" + saved->Name));
    const auto chip = ByteOf(ReadOne(context, scratch->Path(), m.Name));
    if (!backup) {
      Say(host, "Restore refused: " + saved->Name + " does not hold one byte.");
      return;
    }
    if (!chip || *chip != *backup) changes.push_back({std::string(m.Name), chip.value_or(0xFF), *backup});
  }
  bool writeFuses = false;
  if (!changes.empty()) {
    host.ShowEndOfMessages();
    writeFuses = ConfirmFuseWrites(context.Prompts, changes);
    for (const FuseChange& c : changes) {
      Say(host, c.Memory + " differs: chip 0x" + HexByte(c.Chip) +
                    ", backup 0x" + HexByte(c.Backup) +
                    (writeFuses ? " (written)" : " (kept as the chip has it)"));
    }
  } else {
    Say(host, "The chip's fuses equal the backup's: they are not written.");
  }
  std::vector<AvrRestoreStep> steps;
  for (const char* memory : {"flash", "eeprom"}) {
    if (const ManifestFile* f = manifest.File(memory)) {
      // An empty flash file is an erased chip: the erase has done it.
      const auto bytes = context.Files.Read(folder + "/" + f->Name);
      if (bytes && !bytes->empty()) steps.push_back({memory, folder + "/" + f->Name, {}});
    }
  }
  if (writeFuses) {
    for (const FuseChange& c : changes) {
      steps.push_back({c.Memory, {}, "0x" + HexByte(c.Backup)});
    }
  }
  // The lock last: once set, it would keep the other writes from being verified.
  if (const ManifestFile* f = manifest.File("lock")) steps.push_back({"lock", folder + "/" + f->Name, {}});
  Say(host, Separator(53));
  if (!RunStep(context, kAvr, AvrRestoreCommand(manifest.Part, s.PortPath, s.Record.IspClockOption, steps, force))) {
    Say(host, "Restore FAILED: the chip holds part of the backup; run the restore again.");
    return;
  }
  Say(host, Separator(53));
  Say(host, "Restore done: avrdude read back and verified every memory it wrote.");
}

void CompareAvr(BackupContext& context, const BackupManifest& manifest, const std::string& folder) {
  JobHost& host = context.Host;
  const Settings& s = JobSettings(host);
  std::string error;
  const auto scratch = context.Files.MakeScratch(error);
  if (!scratch) {
    Say(host, "Compare not started: " + error);
    return;
  }
  if (!RunStep(context, kAvr,
               AvrReadAllCommand(manifest.Part, s.PortPath, s.Record.IspClockOption, scratch->Path(),
                                 true))) {
    Say(host, "Compare not done: the chip could not be read.");
    return;
  }
  Say(host, Separator(53));
  const auto chipSignature = ReadOne(context, scratch->Path(), "signature");
  const std::string found = chipSignature ? HexBytesText(*chipSignature) : "none";
  if (found != manifest.Signature) {
    Say(host, "Another chip: its signature is " + found + ", the backup's " + manifest.Signature +
                  " (" + manifest.Part + ").");
  }
  SayVerdicts(host, AvrVerdicts(context, manifest, folder, scratch->Path()),
              "The chip equals the backup.", "The chip differs from the backup in: ");
}

}  // namespace qf
