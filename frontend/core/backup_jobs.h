// Whole-chip backup, restore and compare for the three families. Each asks for a folder, runs
// the family's tool through the job runner and says in Messages what it found.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/core/backup_host.h"
#include "frontend/core/backup_manifest.h"
#include "frontend/core/job_host.h"

namespace qf {

struct BackupContext {
  JobHost& Host;
  BackupFiles& Files;
  BackupPrompts& Prompts;
  // The folder last backed up or restored, per family, offered next time.
  std::array<std::string, 3> LastFolder{};
};

void BackupChip(BackupContext& context, BackupFamily family);
void RestoreChip(BackupContext& context, BackupFamily family);
void CompareChip(BackupContext& context, BackupFamily family);

}  // namespace qf
