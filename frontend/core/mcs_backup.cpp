// AT89S backup, restore and compare through hexmuleide and the MCS firmware.
#include "frontend/core/backup_commands.h"
#include "frontend/core/backup_layout.h"
#include "frontend/core/backup_steps.h"
#include "frontend/core/job.h"
#include "frontend/core/pic_mcs_commands.h"

namespace qf {

namespace {

constexpr BackupFamily kMcs = BackupFamily::Mcs;

// "Device   : AT89S52"
struct McsDeviceLine {
  std::string Name;
  void Line(std::string_view line) {
    if (line.substr(0, 6) != "Device") return;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
    Name = std::string(value);
  }
};

std::optional<std::string> ReadMcsInto(BackupContext& context, const std::string& path) {
  McsDeviceLine device;
  if (!RunStep(context, kMcs, McsReadCommand(context.Host.State().Current.PortPath, path),
               [&device](std::string_view line) { device.Line(line); })) {
    return std::nullopt;
  }
  if (device.Name.empty()) {
    Say(context.Host, "hexmuleide did not name the chip.");
    return std::nullopt;
  }
  return device.Name;
}

MemoryVerdict McsVerdict(const MemoryImage& backup, const MemoryImage& chip) {
  return {
      "flash", FirstDifference(backup, chip, 0, std::max(ImageEnd(backup), ImageEnd(chip))), {}};
}

}  // namespace

void BackupMcs(BackupContext& context) {
  JobHost& host = context.Host;
  const Settings& s = BringSettingsInStep(host);
  const auto folder = AskNewBackupFolder(context, kMcs, s.Record.McsFileName, "at89s");
  if (!folder) return;
  StartJob(host, {"Backup of the AT89S chip into " + *folder, Separator(53), FirmwareLine(kMcs)});
  const std::string path = *folder + "/" + std::string(kMcsImageFile);
  const auto name = ReadMcsInto(context, path);
  if (!name) {
    SayBackupFailed(context, *folder);
    return;
  }
  BackupManifest manifest;
  manifest.Family = kMcs;
  manifest.Part = *name;
  manifest.Signature = *name;
  manifest.Date = context.Files.NowUtc();
  manifest.Tools = {"hexmuleide"};
  manifest.Firmware = std::string(FamilyFirmware(kMcs));
  manifest.Files = {{"flash", std::string(kMcsImageFile), {}}};
  if (!SaveManifest(context, *folder, manifest)) return;
  context.LastFolder[static_cast<std::size_t>(kMcs)] = *folder;
  Say(host, Separator(53));
  Say(host,
      "Backup done: " + *folder + "/" + std::string(kManifestName) + " (" + *name + ", flash)");
}

void RestoreMcs(BackupContext& context, const BackupManifest& manifest, const std::string& folder) {
  JobHost& host = context.Host;
  const Settings& s = BringSettingsInStep(host);
  const ManifestFile* file = manifest.File("flash");
  std::string error;
  const auto scratch = context.Files.MakeScratch(error);
  if (file == nullptr || !scratch) {
    Say(host, "Restore not started: " +
                  (file == nullptr ? std::string("the manifest names no flash file") : error));
    return;
  }
  const std::string back = scratch->Path() + "/" + std::string(kMcsImageFile);
  const auto found = ReadMcsInto(context, back);
  if (!found) {
    Say(host, "Restore not started: the chip could not be identified. Nothing was written.");
    return;
  }
  if (*found != manifest.Signature && !OverrideIdentity(context, manifest, *found)) return;
  const auto backup = LoadHexImage(context, folder + "/" + file->Name);
  if (!backup) return;
  // hexmuleide erases the chip and writes from address 0 to the file's end, so the erased
  // tail of the copy is left out (at least one byte stays, or nothing would be erased).
  const std::string trimmed = scratch->Path() + "/restore.hex";
  if (std::string why = context.Files.Write(
          trimmed, IntelHexText(*backup, std::max<std::uint32_t>(UsedEnd(*backup), 1)));
      !why.empty()) {
    Say(host, "Restore not started: " + trimmed + ": " + why);
    return;
  }
  Say(host, Separator(53));
  if (!RunStep(context, kMcs, McsWriteCommand(s.PortPath, trimmed))) {
    Say(host, "Restore FAILED: the chip holds part of the backup; run the restore again.");
    return;
  }
  Say(host, Separator(53));
  const auto again = ReadMcsInto(context, back);
  const auto chip = again ? LoadHexImage(context, back) : std::nullopt;
  if (!backup || !chip) {
    Say(host, "Restore written, NOT verified: the chip could not be read back.");
    return;
  }
  SayVerdicts(host, {McsVerdict(*backup, *chip)},
              "Restore done and verified: the chip equals the backup.",
              "Restore FAILED verification in: ");
}

void CompareMcs(BackupContext& context, const BackupManifest& manifest, const std::string& folder) {
  JobHost& host = context.Host;
  const ManifestFile* file = manifest.File("flash");
  std::string error;
  const auto scratch = context.Files.MakeScratch(error);
  if (file == nullptr || !scratch) {
    Say(host, "Compare not started: " +
                  (file == nullptr ? std::string("the manifest names no flash file") : error));
    return;
  }
  const std::string back = scratch->Path() + "/" + std::string(kMcsImageFile);
  const auto found = ReadMcsInto(context, back);
  if (!found) {
    Say(host, "Compare not done: the chip could not be read.");
    return;
  }
  if (*found != manifest.Signature)
    Say(host, "The chip is an " + *found + ", the backup is of an " + manifest.Part + ".");
  const auto backup = LoadHexImage(context, folder + "/" + file->Name);
  const auto chip = LoadHexImage(context, back);
  if (!backup || !chip) return;
  Say(host, Separator(53));
  SayVerdicts(host, {McsVerdict(*backup, *chip)}, "The chip equals the backup.",
              "The chip differs from the backup in: ");
}

}  // namespace qf
