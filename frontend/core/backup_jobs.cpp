/*
 * Carries the parts of whole-chip backup, restore and compare that do not depend on the chip
 * family. A backup goes straight to its family's function; restore and compare share RunFolderJob,
 * which asks for a folder, starts the job, has the manifest and file hashes checked, and only then
 * calls the family's step. One BackupContext passes through all of it, holding the host, the
 * files, the prompts and the folder last used for each family. Helpers that fail put the reason in
 * Messages themselves and return false or nullopt, so a caller only has to stop.
 */
#include "frontend/core/backup_jobs.h"

#include "common/hex_digits.h"
#include "frontend/core/backup_layout.h"
#include "frontend/core/backup_steps.h"
#include "frontend/core/job.h"
#include "frontend/core/job_record.h"
#include "frontend/core/text_helpers.h"

namespace qf {

namespace {

// LastFolder is indexed by the enum's own value (Avr 0, Pic 1, Mcs 2), so a fourth family also
// needs a larger array there.
std::size_t Index(BackupFamily family) { return static_cast<std::size_t>(family); }

}  // namespace

std::string HexBytesText(std::string_view bytes) {
  std::string text;
  AppendLowerHexBytes(text, bytes);
  return text;
}

// The one-character string is built with a count, so a zero byte is still one byte of input and
// does not end the text.
std::string HexByte(std::uint8_t byte) {
  return HexBytesText(std::string(1, static_cast<char>(byte)));
}

// Four digits up to 0xFFFF and six above it: 0x1F gives "0x001F", 0x10000 gives "0x010000".
std::string HexAddress(std::uint32_t address) {
  std::string text = "0x";
  AppendHex(text, address, address > 0xFFFF ? 6 : 4);
  return text;
}

void Say(JobHost& host, std::string_view line) { host.State().Log.AddMessage(line); }

std::string FirmwareLine(BackupFamily family) {
  return "The Uno must run the " + std::string(FamilyFirmware(family)) +
         " firmware (the Firmwares menu installs it).";
}

std::optional<std::string> AskNewBackupFolder(BackupContext& context, BackupFamily family,
                                              std::string_view lastFile, std::string_view part) {
  // The first ten characters of "2027-01-02T08:36:00Z" are the date alone, which also keeps the
  // ":" of the time out of the folder name.
  const std::string date = context.Files.NowUtc().substr(0, 10);
  const std::string offered = DefaultBackupFolder(
      lastFile, part, date,
      [&context](const std::string& name) { return context.Files.Exists(name); });
  const auto answer =
      context.Prompts.AskText(std::string(FamilyTitle(family)) + " backup",
                              "A new folder for the copy of every memory of the chip:", offered);
  // Esc and an empty answer both end here without a message, and nothing has been made yet.
  if (!answer || answer->empty()) return std::nullopt;
  const std::string folder = *answer;
  // The checks form one else-if chain, so MakeFolder runs only for a usable name that is not
  // taken. The user may have edited the offered name, so it is checked again here.
  std::string refusal;
  if (!IsUsableBackupFolder(folder)) {
    refusal = "The folder name may not hold \":\" nor be longer than 255 characters.";
  } else if (context.Files.Exists(folder)) {
    refusal = "\"" + folder + "\" already exists; a backup goes into a new folder.";
  } else if (std::string why = context.Files.MakeFolder(folder); !why.empty()) {
    refusal = "Cannot make the folder \"" + folder + "\": " + why;
  }
  if (!refusal.empty()) {
    // A refusal gets a message block of its own, with heading and end, because the caller receives
    // only nullopt and cannot tell it from a cancel.
    StartJob(context.Host, {"Backup not started", Separator(53), refusal});
    context.Host.ShowEndOfMessages();
    return std::nullopt;
  }
  return folder;
}

// The answer is returned unchecked; a wrong folder shows up when LoadBackup cannot read a manifest
// in it.
std::optional<std::string> AskBackupFolder(BackupContext& context, BackupFamily family,
                                           std::string_view action) {
  const auto answer = context.Prompts.AskText(
      std::string(FamilyTitle(family)) + " " + std::string(action),
      "The folder of the backup (it holds " + std::string(kManifestName) + "):",
      context.LastFolder[Index(family)]);
  if (!answer || answer->empty()) return std::nullopt;
  return *answer;
}

// Checks from cheap to costly: manifest readable, manifest well formed, family right, then the
// hash of each file. The first three stop at once, since the later checks rest on them.
std::optional<BackupManifest> LoadBackup(BackupContext& context, BackupFamily family,
                                         const std::string& folder) {
  JobHost& host = context.Host;
  const std::string path = folder + "/" + std::string(kManifestName);
  const auto text = context.Files.Read(path);
  if (!text) {
    Say(host, "Refused: cannot read " + path + ".");
    return std::nullopt;
  }
  ManifestReading reading = ReadManifest(*text);
  if (!reading.Manifest) {
    Say(host, "Refused: " + path + " is damaged, " + reading.Error + ".");
    return std::nullopt;
  }
  BackupManifest& m = *reading.Manifest;
  if (m.Family != family) {
    Say(host, "Refused: this backup is of the " + std::string(FamilyTitle(m.Family)) +
                  " family, not the " + std::string(FamilyTitle(family)) + " family.");
    return std::nullopt;
  }
  // The loop goes on after a bad file, so one run names every missing or changed file instead of
  // only the first.
  bool good = true;
  for (const ManifestFile& f : m.Files) {
    const auto sum = context.Files.Sha256(folder + "/" + f.Name);
    if (!sum) {
      Say(host, "Refused: " + f.Name + " (" + f.Memory + ") is missing or cannot be read.");
      good = false;
    } else if (*sum != f.Sha256) {
      // A plain text comparison is enough: ReadManifest accepts only lower-case digits and Sha256
      // returns lower-case ones.
      Say(host, "Refused: " + f.Name + " (" + f.Memory +
                    ") has changed since the backup (SHA-256 differs).");
      good = false;
    }
  }
  if (!good) return std::nullopt;
  Say(host, "Backup of " + m.Part + " from " + m.Date + ": the manifest and all " +
                std::to_string(m.Files.size()) + " files are intact.");
  // m is a reference into the local reading, so without the move the whole manifest would be
  // copied.
  return std::move(m);
}

// Shows the command before running it, so Messages holds the exact call even when the tool fails.
// The outcome comes back through the host's state, so LastExitStatus has to be read before another
// tool runs. The failure line takes the tool's name from the first word, so the command must have
// at least one.
bool RunStep(BackupContext& context, BackupFamily family, const CommandLine& command,
             const std::function<void(std::string_view)>& onLine) {
  JobHost& host = context.Host;
  Say(host, command.Display());
  const std::string& port = host.State().Current.PortPath;
  CaptureTool(host, command, onLine, port);
  const int status = host.State().LastExitStatus;
  if (status == 0) return true;
  const std::vector<std::string> words = command.Words();
  Say(host, words.front() + " FAILED with status " + std::to_string(status) + ".");
  Say(host, FirmwareLine(family));
  return false;
}

// The removal doubles as the test: it succeeds only for an empty folder, so files from a partial
// read stay where they are and the second message applies.
void SayBackupFailed(BackupContext& context, const std::string& folder) {
  if (context.Files.RemoveEmptyFolder(folder)) {
    Say(context.Host,
        "Backup FAILED: nothing was read; the new folder " + folder + " is removed again.");
  } else {
    Say(context.Host, "Backup FAILED: " + folder + " holds only what was read, and no manifest.");
  }
}

std::optional<MemoryImage> LoadHexImage(BackupContext& context, const std::string& path) {
  const auto text = context.Files.Read(path);
  if (!text) {
    Say(context.Host, "Cannot read " + path + ".");
    return std::nullopt;
  }
  std::string error;
  auto image = ParseIntelHex(*text, error);
  if (!image) Say(context.Host, path + " is not a HEX file the tool wrote: " + error);
  return image;
}

// Call this after all memory files are written and listed by name in manifest.Files. The hashes
// are taken from the files on disk, and the manifest is written last, so a failure while hashing
// leaves the folder without one and LoadBackup will refuse it. After such a failure the entries
// hashed so far keep their new sums.
bool SaveManifest(BackupContext& context, const std::string& folder, BackupManifest& manifest) {
  for (ManifestFile& f : manifest.Files) {
    const auto sum = context.Files.Sha256(folder + "/" + f.Name);
    if (!sum) {
      Say(context.Host, "Backup FAILED: cannot read back " + f.Name + ".");
      return false;
    }
    f.Sha256 = *sum;
  }
  const std::string path = folder + "/" + std::string(kManifestName);
  if (std::string why = context.Files.Write(path, WriteManifest(manifest)); !why.empty()) {
    Say(context.Host, "Backup FAILED: cannot write " + path + ": " + why);
    return false;
  }
  return true;
}

bool OverrideIdentity(BackupContext& context, const BackupManifest& manifest,
                      std::string_view found) {
  Say(context.Host, "The chip in the socket (" + std::string(found) +
                        ") is not the one backed up (" + manifest.Part + ", " + manifest.Signature +
                        ").");
  // Brings the mismatch line into view before the question covers the user's attention.
  context.Host.ShowEndOfMessages();
  const auto typed =
      context.Prompts.AskText("Another chip",
                              "The chip is not the backup's " + manifest.Part +
                                  ".\nTo write it anyway, type " + manifest.Part + ":",
                              "");
  // The match is exact, including case: for part "m328p", "M328P" is refused, as are Esc and an
  // empty answer. A manifest from ReadManifest has a non-empty part, so just pressing Enter cannot
  // count as consent.
  if (typed && *typed == manifest.Part) {
    Say(context.Host, "Written anyway: the part name was typed.");
    return true;
  }
  Say(context.Host, "Restore refused: nothing was written.");
  return false;
}

// Only FirstDifference decides the outcome; a Note changes the wording of its line, not the
// verdict. With flash and lfuse differing, the last line is differLine followed by "flash, lfuse".
bool SayVerdicts(JobHost& host, const std::vector<MemoryVerdict>& verdicts,
                 std::string_view equalLine, std::string_view differLine) {
  std::string differing;
  for (const MemoryVerdict& v : verdicts) {
    if (!v.Note.empty()) {
      Say(host, "  " + v.Memory + ": " + v.Note);
    } else if (v.FirstDifference) {
      Say(host, "  " + v.Memory + ": differs, first at " + HexAddress(*v.FirstDifference));
    } else {
      Say(host, "  " + v.Memory + ": equal");
    }
    if (v.FirstDifference) differing += (differing.empty() ? "" : ", ") + v.Memory;
  }
  Say(host, Separator(53));
  if (differing.empty()) {
    Say(host, equalLine);
    return true;
  }
  Say(host, std::string(differLine) + differing);
  return false;
}

// The label object lives until the function returns, so it covers the family's whole run. The
// family functions need not show the end of the messages, as that is done here for all three.
void BackupChip(BackupContext& context, BackupFamily family) {
  const JobLabelScope label(std::string(FamilyTitle(family)) + " backup");
  switch (family) {
    case BackupFamily::Avr:
      BackupAvr(context);
      break;
    case BackupFamily::Pic:
      BackupPic(context);
      break;
    case BackupFamily::Mcs:
      BackupMcs(context);
      break;
  }
  context.Host.ShowEndOfMessages();
}

namespace {

using FolderStep = void (*)(BackupContext&, const BackupManifest&, const std::string&);

// What Restore and Compare share: the folder asked for, its manifest and files checked, then
// the family's own step. Word names the job ("restore"), Heading starts its first line.
struct FolderJob {
  const char* Word;
  const char* Heading;  // "Restoring the AVR chip from " + folder
  // Stands between the family title and the folder: "Restoring the " + "AVR" + " chip from " +
  // folder.
  const char* Joiner;
  const char* Refusal;  // when the backup does not hold
  // The family steps, called only with a manifest that LoadBackup accepted.
  FolderStep Avr, Pic, Mcs;
};

// A cancelled question returns before StartJob, so it starts no job. Once the job has started,
// both the good and the refused path reach ShowEndOfMessages.
void RunFolderJob(BackupContext& context, BackupFamily family, const FolderJob& job) {
  const auto folder = AskBackupFolder(context, family, job.Word);
  if (!folder) return;
  const JobLabelScope label(std::string(FamilyTitle(family)) + " " + job.Word);
  StartJob(context.Host,
           {std::string(job.Heading) + std::string(FamilyTitle(family)) + job.Joiner + *folder,
            Separator(53), FirmwareLine(family)});
  const auto manifest = LoadBackup(context, family, *folder);
  if (manifest) {
    // Remembered only after the check, so a mistyped or damaged folder does not replace the last
    // good one as the next offer.
    context.LastFolder[Index(family)] = *folder;
    // Mcs is the fallback of this choice; a new family would run the Mcs step until it is given a
    // branch here.
    const FolderStep step = family == BackupFamily::Avr   ? job.Avr
                            : family == BackupFamily::Pic ? job.Pic
                                                          : job.Mcs;
    step(context, *manifest, *folder);
  } else {
    Say(context.Host, job.Refusal);
  }
  context.Host.ShowEndOfMessages();
}

}  // namespace

// The braces fill FolderJob by position: word, heading, joiner, refusal, then the Avr, Pic and Mcs
// steps. Swapping two of the steps would still compile, as they share one type.
void RestoreChip(BackupContext& context, BackupFamily family) {
  RunFolderJob(context, family,
               {"restore", "Restoring the ", " chip from ", "Restore refused: nothing was written.",
                RestoreAvr, RestorePic, RestoreMcs});
}

void CompareChip(BackupContext& context, BackupFamily family) {
  RunFolderJob(context, family,
               {"compare", "Comparing the ", " chip with ", "Compare not done.", CompareAvr,
                ComparePic, CompareMcs});
}

}  // namespace qf
