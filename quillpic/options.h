// quillpic's command line.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quillpic {

struct Options {
  bool erase = false;
  bool burn = false;
  bool forceCalibration = false;
  bool skipOnes = false;
  bool listDevices = false;
  bool help = false;
  bool version = false;
  int speed = 19200;  // the speed our programmer firmware runs at
  std::string device;  // empty: auto-detect
  std::string port;
  std::string input;
  std::string output;
};

// Values from the environment that stand in for options not given.
struct Environment {
  std::optional<std::string> picDevice;  // PIC_DEVICE, for -d
  std::optional<std::string> picPort;    // PIC_PORT, for -p
};

struct UsageError {
  std::string message;
};

constexpr const char* kDefaultPort = "/dev/ttyACM0";

// Short options take their value as the next word, long ones also as --name=value.
std::variant<Options, UsageError> ParseArguments(const std::vector<std::string>& args, const Environment& environment);

std::string UsageText();

}  // namespace quillpic
