#include "frontend/os/end_signals.h"

#include <signal.h>

#include <initializer_list>

namespace qf {

namespace {

volatile std::sig_atomic_t endRequested = 0;

void NoteEnd(int /*signal*/) { endRequested = 1; }

}  // namespace

void CatchEndSignals() {
  struct sigaction action {};
  action.sa_handler = NoteEnd;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a wait in poll() returns and looks at the request
  for (int signal : {SIGHUP, SIGTERM}) {
    ::sigaction(signal, &action, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    ::sigprocmask(SIG_UNBLOCK, &one, nullptr);
  }
}

const volatile std::sig_atomic_t* EndRequestedFlag() { return &endRequested; }

bool EndRequested() { return endRequested != 0; }

}  // namespace qf
