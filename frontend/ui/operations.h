// The command table: every command of the menu bar and the status line with its operation, the
// dialogs and jobs of the front end.
#pragma once

#include "frontend/ui/command_table.h"

namespace qf {

class FrontApp;

CommandTable FrontCommands(FrontApp& front);

}  // namespace qf
