// hexmulen: writes an Intel HEX file into an AT89S chip, reads one back, or
// restarts the chip, through the MCS51 programmer on an Arduino.
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "run_sequence.hpp"

int main(int argc, char** argv) {
  // A reader that goes away must not stop a half-written chip; the lost
  // output shows in the exit status instead.
  std::signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string> args(argv + 1, argv + argc);
  int status = hexmulen::RunFlasher(args, std::cout, std::cerr, ::isatty(STDOUT_FILENO) == 1);
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "hexmulen: cannot write to standard output" << std::endl;
    if (status == hexmulen::kExitOk) status = hexmulen::kExitOutput;
  }
  return status;
}
