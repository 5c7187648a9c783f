/*
 * Turns the argument list into a BenchOptions in a single pass, starting from the defaults in the
 * struct. Switches without a value are dealt with first; whatever is left takes the next argument
 * as its value. The first bad argument ends the parse with a message, and when an option is
 * repeated the last one wins.
 */
#include "simuno/bench_options.h"

#include <cstdlib>

#include "simuno/target_factory.h"

namespace simuno {
namespace {

// The whole text must be a number, so "1.5" passes while "5s" and "" fail. The final comparison
// turns away negative values and also NaN.
bool ParseNumber(const std::string& text, double& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && end && *end == '\0' && value >= 0;
}

}  // namespace

std::string BenchUsage() {
  std::string targets;
  for (const std::string& name : KnownTargetNames()) {
    targets += (targets.empty() ? "" : "|") + name;
  }
  return "usage: simuno --fw FIRMWARE.elf|.hex [--target " + targets +
         "]\n"
         "              [--auto-reset] [--speed RATIO] [--max-seconds SECONDS] [--dump DIR]\n"
         "              [--clock-file FILE] [--socket full|empty] [--vpp on|off]\n"
         "       simuno --boot-loader [--fw APPLICATION.elf|.hex] [the options above]\n";
}

std::optional<BenchOptions> ParseBenchOptions(const std::vector<std::string>& args, std::string& error) {
  BenchOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help") {
      error = BenchUsage();
      return std::nullopt;
    }
    if (arg == "--auto-reset") {
      options.AutoReset = true;
      continue;
    }
    if (arg == "--boot-loader") {
      options.BootLoader = true;
      options.AutoReset = true;  // the boot loader is reached through the DTR restart
      continue;
    }
    // Needed before the ++i below, which would otherwise step past the end when an option comes
    // last.
    if (i + 1 >= args.size()) {
      error = "unknown option or missing value: " + arg + "\n" + BenchUsage();
      return std::nullopt;
    }
    const std::string& value = args[++i];
    if (arg == "--fw") {
      options.Firmware = value;
    } else if (arg == "--target") {
      options.Target = value;
      // The model is built just to test the name and is dropped again; "none" means no model and
      // is not looked up.
      if (value != "none" && !MakeTargetModel(value)) {
        error = "unknown target: " + value + "\n" + BenchUsage();
        return std::nullopt;
      }
    } else if (arg == "--speed") {
      if (!ParseNumber(value, options.Speed)) {
        error = "bad --speed: " + value;
        return std::nullopt;
      }
    } else if (arg == "--max-seconds") {
      // Zero is refused here, though --speed accepts it as flat out.
      if (!ParseNumber(value, options.MaxSeconds) || options.MaxSeconds == 0) {
        error = "bad --max-seconds: " + value;
        return std::nullopt;
      }
    } else if (arg == "--dump") {
      options.DumpDir = value;
    } else if (arg == "--socket" && (value == "full" || value == "empty")) {
      options.SocketEmpty = value == "empty";
    } else if (arg == "--vpp" && (value == "on" || value == "off")) {
      options.VppSupply = value == "on";
    } else if (arg == "--clock-file") {
      options.ClockFile = value;
    } else {
      error = "unknown option: " + arg + "\n" + BenchUsage();
      return std::nullopt;
    }
  }
  // Checked after the loop so that --fw and --boot-loader may come in either order.
  if (options.Firmware.empty() && !options.BootLoader) {
    error = "--fw is required without --boot-loader\n" + BenchUsage();
    return std::nullopt;
  }
  return options;
}

}  // namespace simuno
