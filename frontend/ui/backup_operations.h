// The Backup menu's operations: backup, restore and compare of a whole chip per family, with
// the questions they ask in a small text dialog.
#pragma once

namespace qf {

class FrontApp;

void RegisterBackupOperations(FrontApp& front);

}  // namespace qf
