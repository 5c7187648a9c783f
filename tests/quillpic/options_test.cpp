// The command line: the two forms the front end builds, the options a user types, the
// environment's stand-ins, and what counts as a usage error.
#include <gtest/gtest.h>

#include "common/serial_port.h"
#include "quillpic/options.h"

namespace quillpic {
namespace {

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : line + " ") {
    if (c == ' ') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

struct ParseCase {
  const char* Line;
  Environment Env;
  // Expected, as "erase burn force skip list speed device port input output".
  const char* Expected;
};

std::string Describe(const Options& o) {
  return std::string(o.Erase ? "E" : "-") + (o.Burn ? "B" : "-") +
         (o.ForceCalibration ? "F" : "-") + (o.SkipOnes ? "S" : "-") + (o.ListDevices ? "L" : "-") +
         " " + std::to_string(o.Speed) + " [" + o.Device + "] [" + o.Port + "] [" + o.Input +
         "] [" + o.Output + "]";
}

TEST(Options, AcceptedLines) {
  const ParseCase cases[] = {
      // The front end's write and read lines, with a device and with auto-detect.
      {"--erase --burn --speed 19200 -d pic16f628a -p /dev/ttyACM0 -i /home/u/led.hex",
       {},
       "EB--- 19200 [pic16f628a] [/dev/ttyACM0] [/home/u/led.hex] []"},
      {"--erase --burn --speed 19200  -p /dev/ttyACM0 -i led.hex",
       {},
       "EB--- 19200 [] [/dev/ttyACM0] [led.hex] []"},
      {"--speed 19200 -d pic16f84 -p /dev/ttyUSB0 -o out.hex",
       {},
       "----- 19200 [pic16f84] [/dev/ttyUSB0] [] [out.hex]"},
      // Long forms, --name=value, the remaining flags, defaults.
      {"--device=pic12f675 --port /dev/ttyS1 --input=a.hex --burn --force-calibration",
       {},
       "-BF-- 19200 [pic12f675] [/dev/ttyS1] [a.hex] []"},
      {"--output b.hex --skip-ones --speed=115200",
       {},
       "---S- 115200 [] [/dev/ttyACM0] [] [b.hex]"},
      {"--list-devices -d auto", {}, "----L 19200 [auto] [/dev/ttyACM0] [] []"},
      // PIC_DEVICE and PIC_PORT stand in only for options not given.
      {"-o x.hex",
       {"pic16f84", "/dev/ttyUSB3"},
       "----- 19200 [pic16f84] [/dev/ttyUSB3] [] [x.hex]"},
      {"-o x.hex -d pic16f88 -p /dev/ttyACM1",
       {"pic16f84", "/dev/ttyUSB3"},
       "----- 19200 [pic16f88] [/dev/ttyACM1] [] [x.hex]"},
      // An erase alone, and no action at all (detect and tell the device).
      {"--erase", {}, "E---- 19200 [] [/dev/ttyACM0] [] []"},
      {"", {}, "----- 19200 [] [/dev/ttyACM0] [] []"},
  };
  for (const ParseCase& c : cases) {
    const auto parsed = ParseArguments(Words(c.Line), c.Env);
    ASSERT_TRUE(std::holds_alternative<Options>(parsed))
        << c.Line << ": " << std::get<UsageError>(parsed).Message;
    EXPECT_EQ(Describe(std::get<Options>(parsed)), c.Expected) << c.Line;
  }
}

TEST(Options, UsageErrors) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--frobnicate"}, "unknown option --frobnicate"},
      {{"-x"}, "unknown option -x"},
      {{"stray.hex"}, "unexpected argument stray.hex"},
      {{"-p"}, "option -p needs a value"},
      {{"--output"}, "option --output needs a value"},
      {{"--speed", "4800"}, "--speed 4800 is not one of 9600, 19200, 38400, 57600, 115200, 230400"},
      {{"--speed", "19200x"},
       "--speed 19200x is not one of 9600, 19200, 38400, 57600, 115200, 230400"},
      {{"--burn", "--erase"}, "--burn needs an input file (-i FILE)"},
      {{"--verify", "-o", "out.hex"}, "--verify needs an input file (-i FILE)"},
      // The calibration words would be erased and never written back.
      {{"--erase", "--force-calibration", "-i", "cal.hex"},
       "--erase --force-calibration needs --burn, which writes the calibration words back from the "
       "input file"},
      {{"--erase", "--force-calibration", "-o", "out.hex"},
       "--erase --force-calibration needs --burn, which writes the calibration words back from the "
       "input file"},
      {{"-p", "", "-o", "x"}, "-p needs a port"},
      {{"--bad\x1b[2J"}, "unknown option --bad\\x1B[2J"},
      // A flag takes no value, glued or not.
      {{"--erase=yes"}, "unknown option --erase=yes"},
      {{"--verify", "-i", "a.hex", "yes"}, "unexpected argument yes"},
  };
  for (const auto& [args, message] : cases) {
    const auto parsed = ParseArguments(args, {});
    ASSERT_TRUE(std::holds_alternative<UsageError>(parsed)) << message;
    EXPECT_EQ(std::get<UsageError>(parsed).Message, message);
  }
}

// Each speed --speed takes is one the serial port can set, and the usage names it.
TEST(Options, EverySpeedOpensAndIsListed) {
  for (const int speed : Speeds()) {
    EXPECT_TRUE(qf::BaudConstant(speed)) << speed;
    EXPECT_NE(UsageText().find(std::to_string(speed)), std::string::npos) << speed;
  }
}

TEST(Options, HelpAndVersionNeedNothingElse) {
  for (const char* flag : {"--help", "-h", "--version"}) {
    const auto parsed = ParseArguments({"--burn", flag}, {});
    ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << flag;
  }
}

}  // namespace
}  // namespace quillpic
