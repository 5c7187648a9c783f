// The Backup menu's operations: backup, restore and compare of a whole chip per family, with
// the questions they ask in a small text dialog.
#pragma once

#include <functional>
#include <memory>

#include "frontend/core/backup_jobs.h"

namespace qf {

class FrontApp;

// All operations made by one BackupOperations share the folders last used, offered next time.
class BackupOperations {
 public:
  explicit BackupOperations(FrontApp& front);

  std::function<void()> Backup(BackupFamily family) const;
  std::function<void()> Restore(BackupFamily family) const;
  std::function<void()> Compare(BackupFamily family) const;

 private:
  struct Session;
  std::shared_ptr<Session> session_;
};

}  // namespace qf
