// Plugs the tool dialogs and jobs into the frame's command table.
#pragma once

namespace qf {

class FrontApp;

void RegisterToolOperations(FrontApp& front);

// The ISP clock dialog; the frame opens it through its own operation (F8, command 202).
void IspClockOperation(FrontApp& front);

}  // namespace qf
