// The bench's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "simuno/avr_board.h"

namespace simuno {

struct BenchOptions {
  std::string Firmware;         // --fw: ELF or Intel HEX for the ATmega328P
  std::string Target = "none";  // --target: model on the shield
  double Speed = 1.0;           // --speed: 1 = real time, 0 = flat out
  double MaxSeconds = 120;      // --max-seconds: wall time after which the bench ends itself
  std::string DumpDir;          // --dump: where the model writes its memories at the end
  bool VppSupply = true;        // --vpp off: the PIC shield's 13 V supply is missing
  bool SocketEmpty = false;     // --socket empty: no chip in the target's socket
  bool AutoReset = false;       // --auto-reset: JP3 removed, the first open restarts the Uno
  bool BootLoader = false;      // --boot-loader: the Uno's own boot loader; implies autoReset
  std::string ClockFile;        // --clock-file: where the simulated time is published
  AvrBoard Avr;                 // --fuses, --crystal: an AVR target's fuses and crystal
};

// The options, or nullopt with a message in error (usage text for --help).
std::optional<BenchOptions> ParseBenchOptions(const std::vector<std::string>& args,
                                              std::string& error);

std::string BenchUsage();

}  // namespace simuno
