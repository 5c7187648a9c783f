// quillpic's command line.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace quillpic {

// The speed our PIC programmer firmware runs at.
constexpr int kFirmwareSpeed = 19200;

struct Options {
  bool Erase = false;
  bool Burn = false;
  bool Verify = false;
  bool ForceCalibration = false;
  bool SkipOnes = false;
  bool ListDevices = false;
  bool Help = false;
  bool Version = false;
  int Speed = kFirmwareSpeed;
  std::string Device;  // empty: auto-detect
  std::string Port;
  std::string Input;
  std::string Output;
};

// Values from the environment that stand in for options not given.
struct Environment {
  std::optional<std::string> PicDevice;  // PIC_DEVICE, for -d
  std::optional<std::string> PicPort;    // PIC_PORT, for -p
};

struct UsageError {
  std::string Message;
};

constexpr const char* kDefaultPort = "/dev/ttyACM0";

// Short options take their value as the next word, long ones also as --name=value.
std::variant<Options, UsageError> ParseArguments(const std::vector<std::string>& args,
                                                 const Environment& environment);

std::string UsageText();

// The speeds --speed takes, slowest first.
std::span<const int> Speeds();

}  // namespace quillpic
