// Plugs the tool dialogs and jobs into the frame's command table.
#pragma once

namespace qf {

class FrontApp;

void RegisterToolOperations(FrontApp& front);

}  // namespace qf
