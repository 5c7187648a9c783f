// SIGHUP (the terminal closed) and SIGTERM end the program as the quit command does, so the
// settings are still saved.
#pragma once

#include <csignal>

namespace qf {

// Replaces the handlers of SIGHUP and SIGTERM (the toolkit's among them) by one that only
// notes the request. Call after the toolkit has set up its own.
void CatchEndSignals();

// Set once one of the two has arrived.
const volatile std::sig_atomic_t* EndRequestedFlag();
bool EndRequested();

}  // namespace qf
