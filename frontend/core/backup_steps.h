// The pieces the three families' backup, restore and compare share: asking for the folder,
// loading and checking a backup, running a step and saying what came of it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "frontend/core/backup_jobs.h"
#include "frontend/core/command_line.h"
#include "frontend/core/memory_image.h"

namespace qf {

std::string HexBytesText(std::string_view bytes);  // "\x1e\x95\x0f" -> "1e950f"
std::string HexAddress(std::uint32_t address);     // 0x1f -> "0x001F"
std::string HexByte(std::uint8_t byte);            // 0xe2 -> "e2"

// Adds a line to Messages.
void Say(JobHost& host, std::string_view line);
// "The Uno must run the ... firmware (the Firmwares menu installs it)."
std::string FirmwareLine(BackupFamily family);

// The folder for a new backup: asks, offering the default name; checks it and makes it.
// nullopt when cancelled or refused (the reason is said).
std::optional<std::string> AskNewBackupFolder(BackupContext& context, BackupFamily family,
                                              std::string_view lastFile, std::string_view part);
// The folder of an existing backup; nullopt when cancelled.
std::optional<std::string> AskBackupFolder(BackupContext& context, BackupFamily family,
                                           std::string_view action);

// Reads the manifest and checks every file against its SHA-256 and the family; each fault is
// said and gives nullopt. Nothing is written either way.
std::optional<BackupManifest> LoadBackup(BackupContext& context, BackupFamily family,
                                         const std::string& folder);

// Runs a tool as a step of a job; true when it ended with status 0, else a line says which
// tool failed, and for a tool that may not have reached the Uno, which firmware it needs.
bool RunStep(BackupContext& context, BackupFamily family, const CommandLine& command,
             const std::function<void(std::string_view)>& onLine = {});

// After a failed read: removes the new folder when the tool left nothing in it, and says so or
// what it holds.
void SayBackupFailed(BackupContext& context, const std::string& folder);

// The HEX file a tool wrote; nullopt, with the reason said, when it cannot be read or parsed.
std::optional<MemoryImage> LoadHexImage(BackupContext& context, const std::string& path);

// Writes the manifest, with each file's SHA-256 taken now; false when that failed (said).
bool SaveManifest(BackupContext& context, const std::string& folder, BackupManifest& manifest);

// The chip's identity differs from the backup's: asks for the part name as the override.
bool OverrideIdentity(BackupContext& context, const BackupManifest& manifest,
                      std::string_view found);

// One line per compared memory, then the verdict; true when everything compared equal.
struct MemoryVerdict {
  std::string Memory;
  std::optional<std::uint32_t> FirstDifference;  // nullopt: equal
  std::string Note;                              // said instead of the address when not empty
};
bool SayVerdicts(JobHost& host, const std::vector<MemoryVerdict>& verdicts,
                 std::string_view equalLine, std::string_view differLine);

// Family pieces.
void BackupAvr(BackupContext& context);
void RestoreAvr(BackupContext& context, const BackupManifest& manifest, const std::string& folder);
void CompareAvr(BackupContext& context, const BackupManifest& manifest, const std::string& folder);
void BackupPic(BackupContext& context);
void RestorePic(BackupContext& context, const BackupManifest& manifest, const std::string& folder);
void ComparePic(BackupContext& context, const BackupManifest& manifest, const std::string& folder);
void BackupMcs(BackupContext& context);
void RestoreMcs(BackupContext& context, const BackupManifest& manifest, const std::string& folder);
void CompareMcs(BackupContext& context, const BackupManifest& manifest, const std::string& folder);

}  // namespace qf
