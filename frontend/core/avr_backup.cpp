// AVR backup, restore and compare through avrdude and the STK500v2 firmware.
#include "frontend/core/backup_commands.h"
#include "frontend/core/backup_layout.h"
#include "frontend/core/backup_steps.h"
#include "frontend/core/device_tables.h"
#include "frontend/core/fuse_write_question.h"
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
    if (line.substr(0, version.size()) == version)
      Tool = "avrdude " + std::string(line.substr(version.size()));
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
          v.Note = "differs (chip 0x" + HexBytesText(*chip) + ", backup 0x" +
                   HexBytesText(*backup) + ")";
        }
      }
    }
    verdicts.push_back(std::move(v));
  }
  return verdicts;
}

bool AnyByte(const FuseValues& values) {
  for (const auto& b : values.Bytes) {
    if (b) return true;
  }
  return false;
}

std::string DeviceName(std::string_view part) {
  for (const AvrDevice& d : kAvrDevices) {
    if (part == d.PartId) return d.Name;
  }
  return std::string(part);
}

// What a restore writes of the fuse and lock bytes.
struct RestoreFusePlan {
  FuseValues Write;       // the bytes the guard let through, as it writes them
  bool WriteLock = true;  // false: the guard's question about the lock was declined
  std::string Kept;       // said at the end when the chip keeps its own fuses
};

// The backup's fuse bytes that differ from the chip's (read into chipFolder), and a lock byte
// that programs bits, through the fuse guard: the same warning, levels and question as F4.
// nullopt, said, when a backup file does not hold one byte.
std::optional<RestoreFusePlan> PlanRestoreFuses(BackupContext& context,
                                                const BackupManifest& manifest,
                                                const std::string& folder,
                                                const std::string& chipFolder) {
  JobHost& host = context.Host;
  const AvrFuseRow& row = *AvrFuseRowOf(manifest.Part);
  const int lockRow = static_cast<int>(FuseRow::Lock);
  FuseValues wanted;
  FuseValues reference;
  std::vector<std::string> differ;
  for (int r = 0; r < kFuseRowCount; ++r) {
    const FuseByteData& data = row.Bytes[r];
    const ManifestFile* saved = data.Memory != nullptr ? manifest.File(data.Memory) : nullptr;
    if (saved == nullptr) continue;
    const auto backup = ByteOf(context.Files.Read(folder + "/" + saved->Name));
    if (!backup) {
      Say(host, "Restore refused: " + saved->Name + " does not hold one byte.");
      return std::nullopt;
    }
    if (r == lockRow) {
      // The restore erases the chip first, which clears the lock: only programmed bits change it.
      reference.Bytes[r] = 0xFF;
      if ((~*backup & NamedBits(data)) != 0) wanted.Bytes[r] = *backup;
      continue;
    }
    const auto chip = ByteOf(ReadOne(context, chipFolder, data.Memory));
    reference.Bytes[r] = chip;
    if (chip && ((*chip ^ *backup) & NamedBits(data)) == 0) continue;
    wanted.Bytes[r] = *backup;
    differ.push_back(std::string(data.Memory) + ": chip " +
                     (chip ? "0x" + HexByte(*chip) : std::string("not read")) + " -> backup 0x" +
                     HexByte(*backup));
  }
  RestoreFusePlan plan;
  if (differ.empty()) Say(host, "The chip's fuses equal the backup's: they are not written.");
  if (!AnyByte(wanted)) return plan;
  std::string intro;
  if (!differ.empty()) {
    intro = "Fuses differ: the restore would change\n";
    Say(host, "Fuses differ: the restore would change");
    for (const std::string& line : differ) {
      intro += "  " + line + "\n";
      Say(host, "  " + line);
    }
  }
  if (wanted.Bytes[lockRow]) {
    const std::string line =
        "The lock byte is written last: lock 0x" + HexByte(*wanted.Bytes[lockRow]);
    intro += line + "\n";
    Say(host, line);
  }
  FuseWriteCheck check;
  const std::string name = DeviceName(manifest.Part);
  if (AskFuseWrite(host, row, name, wanted, reference, true, intro, check)) {
    plan.Write = check.Values;
    return plan;
  }
  plan.WriteLock = !wanted.Bytes[lockRow];
  plan.Kept = std::string(check.Level == GuardLevel::Refused ? "The fuses were refused: "
                                                             : "The fuses were not written: ") +
              "the chip keeps its own" + (plan.WriteLock ? "." : ", and its lock stays open.");
  Say(host, plan.Kept);
  return plan;
}

}  // namespace

void BackupAvr(BackupContext& context) {
  JobHost& host = context.Host;
  const Settings& s = BringSettingsInStep(host);
  const char* part = AvrDeviceAt(s.Record.AvrFlash.DeviceIndex, kDefaultAvrFlashDevice).PartId;
  const auto folder = AskNewBackupFolder(context, kAvr, s.Record.AvrFlash.FileName, part);
  if (!folder) return;
  StartJob(host, {"Backup of the AVR chip (" + std::string(part) + ", the F5 dialog's part) into " +
                      *folder,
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
  const Settings& s = BringSettingsInStep(host);
  if (!KnownAvrPart(manifest.Part)) {
    Say(host,
        "Restore refused: the manifest's part \"" + manifest.Part + "\" is not in the AVR list.");
    return;
  }
  if (manifest.ReadProtected) {
    Say(host,
        "Restore refused: the backup was read from a read-protected chip; its flash and EEPROM are "
        "worthless.");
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
  const auto fuses = PlanRestoreFuses(context, manifest, folder, scratch->Path());
  if (!fuses) return;
  std::vector<AvrRestoreStep> steps;
  for (const char* memory : {"flash", "eeprom"}) {
    if (const ManifestFile* f = manifest.File(memory)) {
      // An empty flash file is an erased chip: the erase has done it.
      const auto bytes = context.Files.Read(folder + "/" + f->Name);
      if (bytes && !bytes->empty()) steps.push_back({memory, folder + "/" + f->Name, {}});
    }
  }
  const AvrFuseRow& row = *AvrFuseRowOf(manifest.Part);
  const int lockRow = static_cast<int>(FuseRow::Lock);
  for (int r = 0; r < kFuseRowCount; ++r) {
    if (r != lockRow && fuses->Write.Bytes[r]) {
      steps.push_back({row.Bytes[r].Memory, {}, "0x" + HexByte(*fuses->Write.Bytes[r])});
    }
  }
  // The lock last: once set, it would keep the other writes from being verified.
  if (const ManifestFile* f = manifest.File("lock"); f != nullptr && fuses->WriteLock) {
    const auto& guarded = fuses->Write.Bytes[lockRow];
    const auto saved = ByteOf(context.Files.Read(folder + "/" + f->Name));
    if (!guarded || guarded == saved) {
      steps.push_back({"lock", folder + "/" + f->Name, {}});
    } else {
      steps.push_back({"lock", {}, "0x" + HexByte(*guarded)});  // its reserved bits kept 1
    }
  }
  VerifiedFuses verified(row, fuses->Write);
  Say(host, Separator(53));
  const bool ran =
      RunStep(context, kAvr,
              AvrRestoreCommand(manifest.Part, s.PortPath, s.Record.IspClockOption, steps, force),
              [&verified](std::string_view line) { verified.Line(line); });
  // A run that ended well verified every byte it wrote; one that failed, those it got to.
  const FuseValues& checked = ran ? fuses->Write : verified.Reached();
  if (AnyByte(checked) && !SayReadBack(host, row, checked, verified.Values())) {
    Say(host, "Restore FAILED: the chip did not take every fuse bit written.");
    return;
  }
  if (!ran) {
    Say(host, "Restore FAILED: the chip holds part of the backup; run the restore again.");
    return;
  }
  Say(host, Separator(53));
  Say(host, "Restore done: avrdude read back and verified every memory it wrote.");
  if (!fuses->Kept.empty()) Say(host, fuses->Kept);
}

void CompareAvr(BackupContext& context, const BackupManifest& manifest, const std::string& folder) {
  JobHost& host = context.Host;
  const Settings& s = BringSettingsInStep(host);
  std::string error;
  const auto scratch = context.Files.MakeScratch(error);
  if (!scratch) {
    Say(host, "Compare not started: " + error);
    return;
  }
  if (!RunStep(context, kAvr,
               AvrReadAllCommand(manifest.Part, s.PortPath, s.Record.IspClockOption,
                                 scratch->Path(), true))) {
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
