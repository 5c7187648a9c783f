// PIC backup, restore and compare through ardpicprog and the PIC16F firmware.
#include <optional>

#include "frontend/core/backup_commands.h"
#include "frontend/core/backup_layout.h"
#include "frontend/core/backup_steps.h"
#include "frontend/core/device_tables.h"
#include "frontend/core/job.h"

namespace qf {

namespace {

constexpr BackupFamily kPic = BackupFamily::Pic;

// Byte addresses of ardpicprog's HEX layout: word n at 2n.
constexpr std::uint32_t kIdStart = 0x4000, kIdEnd = 0x4008;
constexpr std::uint32_t kConfigWord = 0x400E, kConfigWord2 = 0x4010;
constexpr std::uint32_t kDataStart = 0x4200;
constexpr std::uint32_t kOscCal = 0x07FE;  // word 0x3FF
constexpr std::uint16_t kBandgap = 0x3000;

// "Device pic16f628a, program memory: 2048 words, data memory: 128 bytes."
struct PicDeviceLine {
  std::string Name;
  std::uint32_t ProgramWords = 0;
  std::uint32_t DataBytes = 0;
  std::string Found;  // from "Expecting X but found Y."
  std::string Version;

  static std::uint32_t NumberAfter(std::string_view line, std::string_view key) {
    const std::size_t at = line.find(key);
    if (at == std::string_view::npos) return 0;
    std::uint32_t n = 0;
    for (std::size_t i = at + key.size(); i < line.size() && line[i] >= '0' && line[i] <= '9';
         ++i) {
      n = n * 10 + static_cast<std::uint32_t>(line[i] - '0');
    }
    return n;
  }
  void Line(std::string_view line) {
    constexpr std::string_view device = "Device ";
    constexpr std::string_view found = " but found ";
    if (line.substr(0, device.size()) == device) {
      const std::size_t comma = line.find(',');
      if (comma != std::string_view::npos) {
        Name = std::string(line.substr(device.size(), comma - device.size()));
        ProgramWords = NumberAfter(line, "program memory: ");
        DataBytes = NumberAfter(line, "data memory: ");
      }
    }
    if (const std::size_t at = line.find(found); at != std::string_view::npos) {
      std::string_view rest = line.substr(at + found.size());
      if (!rest.empty() && rest.back() == '.') rest.remove_suffix(1);
      Found = std::string(rest);
    }
    if (line.substr(0, 9) == "quillpic " || line.substr(0, 11) == "ardpicprog ")
      Version = std::string(line);
  }
};

// The PIC16F84 and 84A have no device identifier: nothing to check a restore against.
bool HasNoIdentity(std::string_view part) { return part == "pic16f84" || part == "pic16f84a"; }

std::optional<std::uint32_t> MaskedWordDifference(const MemoryImage& a, const MemoryImage& b,
                                                  std::uint32_t at, std::uint16_t mask) {
  if ((WordAt(a, at) & mask) != (WordAt(b, at) & mask)) return at;
  return std::nullopt;
}

std::vector<MemoryVerdict> PicVerdicts(const MemoryImage& backup, const MemoryImage& chip,
                                       const std::string& part, const PicDeviceLine& device,
                                       bool withCalibration) {
  const bool calibrated = PicHasCalibration(part);
  const std::uint32_t programEnd = device.ProgramWords * 2;
  const std::uint32_t programCompared = calibrated ? std::min(programEnd, kOscCal) : programEnd;
  std::vector<MemoryVerdict> v;
  v.push_back({"program memory", FirstDifference(backup, chip, 0, programCompared), {}});
  v.push_back(
      {"EEPROM", FirstDifference(backup, chip, kDataStart, kDataStart + device.DataBytes * 2), {}});
  v.push_back({"IDs", FirstDifference(backup, chip, kIdStart, kIdEnd), {}});
  const std::uint16_t configMask =
      calibrated ? static_cast<std::uint16_t>(0x3FFF & ~kBandgap) : 0x3FFF;
  auto config = MaskedWordDifference(backup, chip, kConfigWord, configMask);
  if (!config) config = MaskedWordDifference(backup, chip, kConfigWord2, 0x3FFF);
  v.push_back({"configuration", config, {}});
  if (calibrated) {
    auto cal = MaskedWordDifference(backup, chip, kOscCal, 0x3FFF);
    if (!cal) cal = MaskedWordDifference(backup, chip, kConfigWord, kBandgap);
    MemoryVerdict verdict{"calibration", cal, {}};
    if (!withCalibration) {
      verdict.Note = cal ? "differs (the chip keeps its own)" : "equal";
      verdict.FirstDifference.reset();
    }
    v.push_back(std::move(verdict));
  }
  return v;
}

// Program words 0x3FFF and EEPROM bytes 0xFF (erased) left out; the IDs and configuration
// words stay, so they are always written.
MemoryImage WithoutErasedWords(const MemoryImage& image) {
  MemoryImage kept;
  for (auto it = image.begin(); it != image.end(); ++it) {
    const std::uint32_t at = it->first & ~1u;
    const std::uint16_t word = WordAt(image, at);
    const bool erased =
        (at < kIdStart && (word & 0x3FFF) == 0x3FFF) || (at >= kDataStart && (word & 0xFF) == 0xFF);
    if (!erased) kept[it->first] = it->second;
  }
  return kept;
}

// Reads the whole PIC into path; the Device line tells its size.
std::optional<PicDeviceLine> ReadPicInto(BackupContext& context, std::string_view part,
                                         const std::string& path) {
  PicDeviceLine device;
  if (!RunStep(context, kPic, PicReadAllCommand(part, context.Host.State().Current.PortPath, path),
               [&device](std::string_view line) { device.Line(line); })) {
    return std::nullopt;
  }
  if (device.Name.empty() || device.ProgramWords == 0) {
    Say(context.Host, "ardpicprog did not name the chip.");
    return std::nullopt;
  }
  return device;
}

std::string ChipPart(const Settings& s) {
  const std::uint32_t index = ValidPicIndex(s.Record.Pic.DeviceIndex);
  return index == kPicAutoDetect ? std::string() : kPicDeviceNames[index];
}

}  // namespace

void BackupPic(BackupContext& context) {
  JobHost& host = context.Host;
  const Settings& s = BringSettingsInStep(host);
  const std::string part = ChipPart(s);
  const auto folder =
      AskNewBackupFolder(context, kPic, s.Record.Pic.FileName, part.empty() ? "pic" : part);
  if (!folder) return;
  StartJob(host,
           {"Backup of the PIC chip (" +
                (part.empty() ? std::string("found by its identity") : part) + ") into " + *folder,
            Separator(53), FirmwareLine(kPic)});
  PicDeviceLine version;
  RunStep(context, kPic, PicVersionCommand(),
          [&version](std::string_view line) { version.Line(line); });
  const std::string path = *folder + "/" + std::string(kPicImageFile);
  const auto device = ReadPicInto(context, part, path);
  if (!device) {
    SayBackupFailed(context, *folder);
    return;
  }
  const auto image = LoadHexImage(context, path);
  if (!image) return;
  BackupManifest manifest;
  manifest.Family = kPic;
  manifest.Part = device->Name;
  manifest.Signature = HasNoIdentity(device->Name) ? "none" : device->Name;
  manifest.Date = context.Files.NowUtc();
  manifest.Tools = {version.Version.empty() ? std::string("ardpicprog")
                                            : "ardpicprog: " + version.Version};
  manifest.Firmware = std::string(FamilyFirmware(kPic));
  const auto protection = PicProtectionOf(device->Name, WordAt(*image, kConfigWord));
  manifest.ReadProtected = protection && (protection->Program || protection->Data);
  manifest.Files = {{"chip", std::string(kPicImageFile), {}}};
  if (!SaveManifest(context, *folder, manifest)) return;
  context.LastFolder[static_cast<std::size_t>(kPic)] = *folder;
  Say(host, Separator(53));
  Say(host, "Saved: program memory, EEPROM, IDs, configuration" +
                std::string(PicHasCalibration(device->Name) ? " and calibration words" : "") +
                " in " + std::string(kPicImageFile));
  if (manifest.ReadProtected) {
    Say(host, std::string("The chip is READ-PROTECTED (") + (protection->Program ? "CP" : "") +
                  (protection->Program && protection->Data ? " and " : "") +
                  (protection->Data ? "CPD" : "") + " on): what was read is worthless.");
  }
  Say(host, "Backup done: " + *folder + "/" + std::string(kManifestName));
}

void RestorePic(BackupContext& context, const BackupManifest& manifest, const std::string& folder) {
  JobHost& host = context.Host;
  const Settings& s = BringSettingsInStep(host);
  const ManifestFile* file = manifest.File("chip");
  if (file == nullptr) {
    Say(host, "Restore refused: the manifest names no chip file.");
    return;
  }
  if (manifest.ReadProtected) {
    Say(host, "Restore refused: the backup was read from a code-protected chip; it is worthless.");
    return;
  }
  std::string part = manifest.Part;
  if (HasNoIdentity(part)) {
    Say(host, "A " + part + " has no identity: make sure the chip in the socket is one.");
  } else {
    PicDeviceLine identity;
    const bool same = RunStep(context, kPic, PicIdentityCommand(part, s.PortPath),
                              [&identity](std::string_view line) { identity.Line(line); });
    if (!same) {
      if (identity.Found.empty()) {
        Say(host, "Restore not started: the chip could not be identified. Nothing was written.");
        return;
      }
      if (!OverrideIdentity(context, manifest, identity.Found)) return;
      part.clear();  // the tool then writes the chip it finds
    }
  }
  bool savedCalibration = false;
  if (PicHasCalibration(manifest.Part)) {
    host.ShowEndOfMessages();
    const auto typed = context.Prompts.AskText(
        "Calibration",
        "The restore keeps the chip's own calibration (OSCCAL\nand bandgap bits). To write the "
        "backup's instead,\ntype saved:",
        "");
    savedCalibration = typed && *typed == "saved";
    Say(host, savedCalibration ? "The backup's calibration words are written."
                               : "The chip keeps its own calibration words.");
  }
  std::string error;
  const auto scratch = context.Files.MakeScratch(error);
  const auto backup = LoadHexImage(context, folder + "/" + file->Name);
  if (!scratch || !backup) {
    Say(host, "Restore not started: " + (scratch ? std::string("the copy cannot be read") : error));
    return;
  }
  // The erase leaves every word erased: burning those again only costs time.
  const std::string burnt = scratch->Path() + "/restore.hex";
  if (std::string why = context.Files.Write(burnt, SparseIntelHexText(WithoutErasedWords(*backup)));
      !why.empty()) {
    Say(host, "Restore not started: " + burnt + ": " + why);
    return;
  }
  Say(host, Separator(53));
  if (!RunStep(context, kPic, PicRestoreCommand(part, s.PortPath, burnt, savedCalibration))) {
    Say(host, "Restore FAILED: the chip holds part of the backup; run the restore again.");
    return;
  }
  Say(host, Separator(53));
  const std::string back = scratch->Path() + "/" + std::string(kPicImageFile);
  const auto device = ReadPicInto(context, part, back);
  const auto chip = device ? LoadHexImage(context, back) : std::nullopt;
  if (!chip) {
    Say(host, "Restore written, NOT verified: the chip could not be read back.");
    return;
  }
  SayVerdicts(host, PicVerdicts(*backup, *chip, manifest.Part, *device, savedCalibration),
              "Restore done and verified: the chip equals the backup.",
              "Restore FAILED verification in: ");
}

void ComparePic(BackupContext& context, const BackupManifest& manifest, const std::string& folder) {
  JobHost& host = context.Host;
  const ManifestFile* file = manifest.File("chip");
  std::string error;
  const auto scratch = context.Files.MakeScratch(error);
  if (file == nullptr || !scratch) {
    Say(host, "Compare not started: " +
                  (file == nullptr ? std::string("the manifest names no chip file") : error));
    return;
  }
  const std::string back = scratch->Path() + "/" + std::string(kPicImageFile);
  const auto device = ReadPicInto(context, HasNoIdentity(manifest.Part) ? manifest.Part : "", back);
  if (!device) {
    Say(host, "Compare not done: the chip could not be read.");
    return;
  }
  if (device->Name != manifest.Part) {
    Say(host, "The chip is a " + device->Name + ", the backup is of a " + manifest.Part + ".");
  }
  const auto backup = LoadHexImage(context, folder + "/" + file->Name);
  const auto chip = LoadHexImage(context, back);
  if (!backup || !chip) return;
  Say(host, Separator(53));
  SayVerdicts(host, PicVerdicts(*backup, *chip, manifest.Part, *device, true),
              "The chip equals the backup.", "The chip differs from the backup in: ");
}

}  // namespace qf
