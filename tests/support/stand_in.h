// What the device stand-ins (fake programmer firmwares, run by the end-to-end tests) share: the
// pseudo-terminal they serve on, their stop signals, their command line, and how they give up.
#pragma once

#include <csignal>
#include <string>
#include <utility>

#include "common/unique_fd.h"

namespace qf::test {

// Ends a stand-in that cannot do its job: "name: message" on stderr, exit status 2.
[[noreturn]] void GiveUp(const std::string& name, const std::string& message);

// The pseudo-terminal a stand-in serves on. The program under test opens Path() as its serial
// port; the stand-in reads and writes Master(). Its own slave side stays open in raw mode, so
// that the line lives on between runs and echoes nothing while no program has it open.
class StandInTerminal {
 public:
  // Opens both sides, the master non-blocking; gives up under name where that fails.
  explicit StandInTerminal(const std::string& name);

  int Master() const { return master_.Get(); }
  const std::string& Path() const { return path_; }
  // Prints "PTY <path>", the line the tests wait for.
  void Announce() const;
  // Closes both sides: what an unplugged device looks like to the program.
  void Close();

 private:
  UniqueFd master_;
  UniqueFd slave_;
  std::string path_;
};

// SIGTERM and SIGINT raise the flag (no SA_RESTART, so a waiting poll returns); SIGPIPE is
// ignored, so that a program gone away does not end the stand-in.
void CatchStopSignals(volatile std::sig_atomic_t* flag);

// A stand-in's command line, walked one option at a time. A missing value and an unknown
// option give up under the stand-in's name.
class StandInOptions {
 public:
  StandInOptions(std::string name, int argc, char** argv) : name_(std::move(name)), argc_(argc), argv_(argv) {}

  // Moves to the next option; false after the last.
  bool Next();
  const std::string& Option() const { return option_; }
  // The word after the option.
  std::string Value();
  [[noreturn]] void Unknown() const { GiveUp(name_, "unknown option " + option_); }

 private:
  std::string name_;
  int argc_;
  char** argv_;
  int at_ = 0;
  std::string option_;
};

}  // namespace qf::test
