// hexmulen: writes an Intel HEX file into an AT89S chip, reads one back, or
// restarts the chip, through the MCS51 programmer on an Arduino.
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "common/standard_fds.h"
#include "hexmulen/driver.h"

int main(int argc, char** argv) {
  // Before anything is opened: started with 0, 1 or 2 closed, the serial port would get that
  // number and our own lines would reach the adapter as commands.
  if (!qf::EnsureStandardDescriptors()) return hexmulen::kExitSystem;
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
