/*
 * Gives a fake serial device its pseudo-terminal, stop flag and option parsing. A terminal is
 * ready once constructed, and Announce then tells the reader of stdout which path to open.
 * Failures in setup or in the options end the process through GiveUp, so callers get no error to
 * check.
 */
#include "tests/support/stand_in.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qf::test {
namespace {

// A signal handler gets no pointer of the caller's, so the flag is reached through this one; it
// must be set before the handler can run.
volatile std::sig_atomic_t* stopFlag = nullptr;

void OnStopSignal(int) { *stopFlag = 1; }

[[noreturn]] void Fail(const std::string& name, const std::string& what) {
  GiveUp(name, what + ": " + std::strerror(errno));
}

}  // namespace

void GiveUp(const std::string& name, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", name.c_str(), message.c_str());
  std::exit(2);
}

StandInTerminal::StandInTerminal(const std::string& name)
    : master_(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
  if (!master_.Valid() || ::grantpt(master_.Get()) != 0 || ::unlockpt(master_.Get()) != 0) {
    Fail(name, "cannot create a pseudo-terminal");
  }
  const char* slavePath = ::ptsname(master_.Get());
  if (slavePath == nullptr) Fail(name, "ptsname");
  // ptsname may return a static buffer that a later call overwrites, hence the copy.
  path_ = slavePath;
  // Without a slave descriptor open the master reads EIO, and the next run would find a dead
  // line.
  slave_.Reset(::open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!slave_.Valid()) Fail(name, "cannot open " + path_);
  struct termios tio {};
  if (::tcgetattr(slave_.Get(), &tio) != 0) Fail(name, "tcgetattr");
  ::cfmakeraw(&tio);
  ::tcsetattr(slave_.Get(), TCSANOW, &tio);
  ::fcntl(master_.Get(), F_SETFL, ::fcntl(master_.Get(), F_GETFL) | O_NONBLOCK);
}

void StandInTerminal::Announce() const {
  std::printf("PTY %s\n", path_.c_str());
  std::fflush(stdout);
}

void StandInTerminal::Close() {
  slave_.Reset();
  master_.Reset();
}

void CatchStopSignals(volatile std::sig_atomic_t* flag) {
  stopFlag = flag;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

void StandInOptions::Parse(int argc, char** argv) const {
  for (int at = 1; at < argc; ++at) {
    const std::string option = argv[at];
    const auto taker = takers_.find(option);
    if (taker == takers_.end()) GiveUp(name_, "unknown option " + option);
    if (!taker->second.TakesValue) {
      taker->second.Take("");
      continue;
    }
    if (at + 1 >= argc) GiveUp(name_, "missing value after " + option);
    // The next argument is taken as the value whatever it looks like, even when it is itself an
    // option's name.
    taker->second.Take(argv[++at]);
  }
}

}  // namespace qf::test
