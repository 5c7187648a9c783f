// The command table's tool entries: every dialog and job of the front end, by command number.
#pragma once

namespace qf {

class FrontApp;

void RegisterOperations(FrontApp& front);

}  // namespace qf
