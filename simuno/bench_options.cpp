/*
 * Turns the command line into a BenchOptions, or into a message in error and no options at all.
 * ParseBenchOptions walks the arguments once, left to right, handing values to small parsers that
 * refuse malformed text, so a later repeat of an option overrides an earlier one. Rules that span
 * several options wait until the walk is over, because options may come in either order. The
 * target names in the usage text and the AVR parts in the error message come from the target and
 * part tables, not from lists kept here.
 */
#include "simuno/bench_options.h"

#include <algorithm>
#include <cstdlib>

#include "simuno/avr_part.h"
#include "simuno/target_factory.h"

namespace simuno {
namespace {

// The whole text must be one non-negative number: strtod stops at the first character it cannot
// use, so "1.5x" leaves end on the x and is refused. value is overwritten even when the result is
// false.
bool ParseNumber(const std::string& text, double& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && end && *end == '\0' && value >= 0;
}

// Takes one or two hex digits with an optional 0x, so "0xE2" and "E2" both give 226. A bare "0x"
// is too short to lose its prefix and then fails on the x.
bool ParseHexByte(std::string text, std::uint8_t& value) {
  if (text.size() > 2 && (text.compare(0, 2, "0x") == 0 || text.compare(0, 2, "0X") == 0)) {
    text.erase(0, 2);
  }
  // Checking length and digits first means std::stoul below can neither throw nor return more than
  // 0xFF.
  if (text.empty() || text.size() > 2 ||
      text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
    return false;
  }
  value = static_cast<std::uint8_t>(std::stoul(text, nullptr, 16));
  return true;
}

// "l=E2,h=D9,e=FF,lock=3F": any of them, hex.
bool ParseFuses(const std::string& text, AvrBoard& board) {
  std::size_t at = 0;
  // The <= makes an empty item count as an error: empty text or a trailing comma leaves at equal
  // to the size, and the item found there has no equals sign. For "l=E2,h=D9" at goes 0, 5, 10 and
  // the loop ends past size 9.
  while (at <= text.size()) {
    // With no comma left, find gives npos and min turns it into the end of the text.
    const std::size_t comma = std::min(text.find(',', at), text.size());
    const std::string item = text.substr(at, comma - at);
    const std::size_t equals = item.find('=');
    std::uint8_t value = 0;
    if (equals == std::string::npos || !ParseHexByte(item.substr(equals + 1), value)) {
      return false;
    }
    const std::string name = item.substr(0, equals);
    if (name == "l" || name == "lfuse") {
      board.LowFuse = value;
    } else if (name == "h" || name == "hfuse") {
      board.HighFuse = value;
    } else if (name == "e" || name == "efuse") {
      board.ExtendedFuse = value;
    } else if (name == "lock") {
      board.Lock = value;
    } else {
      return false;
    }
    at = comma + 1;
  }
  return true;
}

// "m328p, t85, m2560": the AVR parts, for the message of an AVR option on another target.
std::string AvrPartList() {
  std::string list;
  for (const AvrPart& part : AvrParts()) {
    list += (list.empty() ? "" : ", ") + std::string(part.Name);
  }
  return list;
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
         "              [--fuses l=HH,h=HH,e=HH,lock=HH] [--crystal MHZ|none]\n"
         "       simuno --boot-loader [--fw APPLICATION.elf|.hex] [the options above]\n";
}

std::optional<BenchOptions> ParseBenchOptions(const std::vector<std::string>& args,
                                              std::string& error) {
  BenchOptions options;
  std::string avrOption;  // the last option that only an AVR target takes
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help") {
      error = BenchUsage();
      return std::nullopt;
    }
    // Options without a value are handled before the check for a following argument, so they may
    // stand last.
    if (arg == "--auto-reset") {
      options.AutoReset = true;
      continue;
    }
    if (arg == "--boot-loader") {
      options.BootLoader = true;
      options.AutoReset = true;  // the boot loader is reached through the DTR restart
      continue;
    }
    // From here on an option needs a value, so one in last place fails here whether its name is
    // known or not.
    if (i + 1 >= args.size()) {
      error = "unknown option or missing value: " + arg + "\n" + BenchUsage();
      return std::nullopt;
    }
    const std::string& value = args[++i];
    if (arg == "--fw") {
      options.Firmware = value;
    } else if (arg == "--target") {
      options.Target = value;
      // The model made here is dropped at once; only whether the name yields one matters. "none"
      // is accepted without asking.
      if (value != "none" && !MakeTargetModel(value)) {
        error = "unknown target: " + value + "\n" + BenchUsage();
        return std::nullopt;
      }
    } else if (arg == "--speed") {
      if (!ParseNumber(value, options.Speed)) {
        error = "bad --speed: " + value + "\n";
        return std::nullopt;
      }
    } else if (arg == "--max-seconds") {
      // Zero is refused here, while --speed accepts it as flat out.
      if (!ParseNumber(value, options.MaxSeconds) || options.MaxSeconds == 0) {
        error = "bad --max-seconds: " + value + "\n";
        return std::nullopt;
      }
    } else if (arg == "--dump") {
      // The value is part of the conditions for --socket and --vpp, so a wrong one, such as
      // --socket half, falls through to the unknown option message.
      options.DumpDir = value;
    } else if (arg == "--socket" && (value == "full" || value == "empty")) {
      options.SocketEmpty = value == "empty";
    } else if (arg == "--vpp" && (value == "on" || value == "off")) {
      options.VppSupply = value == "on";
    } else if (arg == "--clock-file") {
      options.ClockFile = value;
    } else if (arg == "--fuses") {
      avrOption = arg;
      if (!ParseFuses(value, options.Avr)) {
        error = "bad --fuses: " + value + " (for example l=E2,h=D9,e=FF,lock=FF, hex)\n";
        return std::nullopt;
      }
    } else if (arg == "--crystal") {
      avrOption = arg;
      double megahertz = 0;
      if (value == "none") {
        options.Avr.CrystalHz = 0;
      } else if (ParseNumber(value, megahertz) && megahertz > 0 && megahertz <= 32) {
        options.Avr.CrystalHz = megahertz * 1e6;
      } else {
        error = "bad --crystal: " + value + " (MHz, or none)\n";
        return std::nullopt;
      }
    } else {
      error = "unknown option: " + arg + "\n" + BenchUsage();
      return std::nullopt;
    }
  }
  // Checked after the loop so that --fuses may come before the --target it depends on.
  if (!avrOption.empty() && !IsAvrTarget(options.Target)) {
    error = avrOption + " needs an AVR target (" + AvrPartList() + "), not " + options.Target +
            "\n" + BenchUsage();
    return std::nullopt;
  }
  if (options.Firmware.empty() && !options.BootLoader) {
    error = "--fw is required without --boot-loader\n" + BenchUsage();
    return std::nullopt;
  }
  return options;
}

}  // namespace simuno
