/*
 * Builds PIC and MCS command lines and sets each beside the text a user should see. Some rows also
 * give the argument list, where the text alone would be ambiguous. The whole table goes to
 * ExpectCommands in one call.
 */
#include "frontend/core/pic_mcs_commands.h"

#include <gtest/gtest.h>

#include "tests/frontend/unit/core/command_cases.h"

namespace qf {
namespace {

TEST(PicMcsCommands, DisplayTextAndArguments) {
  // Indexes 23 (auto-detect) and 99 (out of range) yield no -d option, but the blanks around it
  // stay in the text. An empty name also leaves two blanks before nowait, yet adds no empty
  // argument. The name "/x/a b.ihx" stays one argument, so arguments can't be recovered by
  // splitting the text.
  const CommandCase cases[] = {
      {"pic write",
       PicWriteCommand(11, "/dev/ttyACM0", "/home/u/led.hex"),
       "ardpicprog --erase --burn --speed 19200 -d pic16f628a -p /dev/ttyACM0 -i /home/u/led.hex",
       {}},
      {"pic read",
       PicReadCommand(11, "/dev/ttyACM0", "/home/u/led.hex"),
       "ardpicprog --speed 19200 -d pic16f628a -p /dev/ttyACM0 -o /home/u/led.hex",
       {}},
      {"pic write, auto-detect",
       PicWriteCommand(23, "/dev/ttyACM0", "/home/u/led.hex"),
       "ardpicprog --erase --burn --speed 19200  -p /dev/ttyACM0 -i /home/u/led.hex",
       {}},
      {"pic read, bad index",
       PicReadCommand(99, "/dev/ttyUSB0", "x.hex"),
       "ardpicprog --speed 19200  -p /dev/ttyUSB0 -o x.hex",
       {}},
      {"pic write, empty name",
       PicWriteCommand(4, "/dev/ttyUSB0", ""),
       "ardpicprog --erase --burn --speed 19200 -d pic16f84 -p /dev/ttyUSB0 -i ",
       {}},
      {"mcs write",
       McsWriteCommand("/dev/ttyUSB0", "/home/u/blink.ihx"),
       "hexmuleide wr /dev/ttyUSB0 /home/u/blink.ihx nowait",
       {}},
      {"mcs write, empty name",
       McsWriteCommand("/dev/ttyUSB0", ""),
       "hexmuleide wr /dev/ttyUSB0  nowait",
       {"hexmuleide", "wr", "/dev/ttyUSB0", "nowait"}},
      {"mcs write, blank in name",
       McsWriteCommand("/dev/ttyUSB0", "/x/a b.ihx"),
       "hexmuleide wr /dev/ttyUSB0 /x/a b.ihx nowait",
       {"hexmuleide", "wr", "/dev/ttyUSB0", "/x/a b.ihx", "nowait"}},
  };
  ExpectCommands(cases);
}

}  // namespace
}  // namespace qf
