// What the device stand-ins (fake programmer firmwares, run by the end-to-end tests) share: the
// pseudo-terminal they serve on, their stop signals, their command line, and how they give up.
#pragma once

#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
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

// A stand-in's options, each declared with the variable it sets, then read from the command
// line. An unknown option or a missing value gives up under the stand-in's name.
class StandInOptions {
 public:
  explicit StandInOptions(std::string name) : name_(std::move(name)) {}

  void Flag(const std::string& option, bool& target) {
    Add(option, false, [&target](const std::string&) { target = true; });
  }
  void Text(const std::string& option, std::string& target) {
    Add(option, true, [&target](const std::string& value) { target = value; });
  }
  // A number in the given base (a floating-point target takes a decimal fraction).
  template <typename Number>
  void Value(const std::string& option, Number& target, int base = 10) {
    Add(option, true, [&target, base](const std::string& value) {
      if constexpr (std::is_floating_point_v<Number>) {
        target = std::strtod(value.c_str(), nullptr);
      } else {
        target = static_cast<Number>(std::strtol(value.c_str(), nullptr, base));
      }
    });
  }

  void Parse(int argc, char** argv) const;

 private:
  struct Taker {
    bool TakesValue;
    std::function<void(const std::string&)> Take;
  };
  void Add(const std::string& option, bool takesValue,
           std::function<void(const std::string&)> take) {
    takers_[option] = Taker{takesValue, std::move(take)};
  }

  std::string name_;
  std::map<std::string, Taker> takers_;
};

}  // namespace qf::test
