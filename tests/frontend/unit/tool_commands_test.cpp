/*
 * Checks the command lines built for avrdude, ardpicprog and hexmuleide, the fuse values examined
 * before a write, and the parsing of fuse values from tool output. No tool is started: commands
 * are compared as display text and as argument words, and the parser is fed literal lines. The
 * tests are tables, so a new situation usually means a new row. FuseReadCommand and FuseReadParser
 * belong together, since the parser numbers the values by their order of arrival.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/core/avrdude_commands.h"
#include "frontend/core/pic_mcs_commands.h"

namespace qf {
namespace {

using Words = std::vector<std::string>;

// A run of blanks counts as one separator and yields no empty word. The display texts rely on
// this: "115200  -p" has two blanks but gives just "115200" and "-p".
Words Split(const std::string& text) {
  Words words;
  std::string w;
  for (char c : text) {
    if (c == ' ') {
      if (!w.empty()) words.push_back(w);
      w.clear();
    } else {
      w.push_back(c);
    }
  }
  // The last word has no blank after it, so it is added here; a text ending in a blank, such as
  // "-i ", adds nothing more.
  if (!w.empty()) words.push_back(w);
  return words;
}

// One command with its two expected forms. Argv has to be spelled out when a path contains a
// blank, because splitting "flash:w:/a b/c.hex" would make two words of one argument.
struct Case {
  const char* What;
  CommandLine Command;
  std::string Display;
  Words Argv;  // empty: the display split at blanks
};

TEST(ToolCommands, DisplayTextAndArguments) {
  FuseDialogData lowHigh;
  // Mask 3 is 1 for the low fuse plus 2 for the high fuse, so the command gets -U lfuse and -U
  // hfuse but neither efuse nor lock. The digits keep their case: "de" becomes 0xde.
  lowHigh.FuseMask = 3;
  lowHigh.LowFuse = "FF";
  lowHigh.HighFuse = "de";
  FuseDialogData lockOnly;
  lockOnly.FuseMask = 8;
  lockOnly.LockBits = "3F";
  lockOnly.LowFuse = "zz";  // not ticked: never looked at

  // The fuse and lock write rows dereference the plan's Command while the table is built, so their
  // ticked values must be valid. PIC indexes 23 and 99 both give no -d option, which leaves two
  // blanks in the display text.
  const Case cases[] = {
      {"flash write", AvrFlashWriteCommand("m328p", "/dev/ttyUSB0", " -B 10", "/home/u/blink.hex"),
       "avrdude -c stk500v2 -V -b 115200  -p m328p -P /dev/ttyUSB0 -B 10 -U flash:w:/home/u/blink.hex",
       {}},
      {"flash read", AvrFlashReadCommand("m328p", "/dev/ttyUSB0", " -B 10", "/home/u/blink.hex"),
       "avrdude -c stk500v2 -V -b 115200  -p m328p -P /dev/ttyUSB0 -B 10 -U flash:r:/home/u/blink.hex:i",
       {}},
      {"flash write, empty name", AvrFlashWriteCommand("1200", "/dev/ttyACM0", " -B 1", ""),
       "avrdude -c stk500v2 -V -b 115200  -p 1200 -P /dev/ttyACM0 -B 1 -U flash:w:", {}},
      {"flash write, blank in name", AvrFlashWriteCommand("m8", "/dev/ttyS0", " -B 20", "/a b/c.hex"),
       "avrdude -c stk500v2 -V -b 115200  -p m8 -P /dev/ttyS0 -B 20 -U flash:w:/a b/c.hex",
       {"avrdude", "-c", "stk500v2", "-V", "-b", "115200", "-p", "m8", "-P", "/dev/ttyS0", "-B",
        "20", "-U", "flash:w:/a b/c.hex"}},
      {"fuse write", *PlanFuseWrite("m328p", "/dev/ttyUSB0", lowHigh).Command,
       "avrdude -c stk500v2 -V -b 115200  -p m328p -B 10 -P /dev/ttyUSB0 "
       "-U lfuse:w:0xFF:m -U hfuse:w:0xde:m ",
       {}},
      {"lock write", *PlanFuseWrite("m328p", "/dev/ttyUSB0", lockOnly).Command,
       "avrdude -c stk500v2 -V -b 115200  -p m328p -B 10 -P /dev/ttyUSB0 -U lock:w:0x3F:m ", {}},
      {"fuse read", FuseReadCommand("t85", "/dev/ttyACM0"),
       "avrdude -c stk500v2 -V -b 115200  -p t85 -B 10 -P /dev/ttyACM0 "
       "-U lfuse:r:-:h -U hfuse:r:-:h -U efuse:r:-:h -U lock:r:-:h",
       {}},
      {"firmware", FirmwareInstallCommand("/dev/ttyACM0", "/tmp/quillforge.hex"),
       "avrdude -c arduino -p m328p -P /dev/ttyACM0 -b 115200 -V -U flash:w:/tmp/quillforge.hex:i",
       {}},
      {"version", AvrdudeVersionCommand(), "avrdude --version", {}},
      {"pic write", PicWriteCommand(11, "/dev/ttyACM0", "/home/u/led.hex"),
       "ardpicprog --erase --burn --speed 19200 -d pic16f628a -p /dev/ttyACM0 -i /home/u/led.hex", {}},
      {"pic read", PicReadCommand(11, "/dev/ttyACM0", "/home/u/led.hex"),
       "ardpicprog --speed 19200 -d pic16f628a -p /dev/ttyACM0 -o /home/u/led.hex", {}},
      {"pic write, auto-detect", PicWriteCommand(23, "/dev/ttyACM0", "/home/u/led.hex"),
       "ardpicprog --erase --burn --speed 19200  -p /dev/ttyACM0 -i /home/u/led.hex", {}},
      {"pic read, bad index", PicReadCommand(99, "/dev/ttyUSB0", "x.hex"),
       "ardpicprog --speed 19200  -p /dev/ttyUSB0 -o x.hex", {}},
      {"pic write, empty name", PicWriteCommand(4, "/dev/ttyUSB0", ""),
       "ardpicprog --erase --burn --speed 19200 -d pic16f84 -p /dev/ttyUSB0 -i ", {}},
      {"mcs write", McsWriteCommand("/dev/ttyUSB0", "/home/u/blink.ihx"),
       "hexmuleide wr /dev/ttyUSB0 /home/u/blink.ihx nowait", {}},
      {"mcs write, empty name", McsWriteCommand("/dev/ttyUSB0", ""),
       "hexmuleide wr /dev/ttyUSB0  nowait", {"hexmuleide", "wr", "/dev/ttyUSB0", "nowait"}},
      {"mcs write, blank in name", McsWriteCommand("/dev/ttyUSB0", "/x/a b.ihx"),
       "hexmuleide wr /dev/ttyUSB0 /x/a b.ihx nowait",
       {"hexmuleide", "wr", "/dev/ttyUSB0", "/x/a b.ihx", "nowait"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.Command.Display(), c.Display) << c.What;
    // The words are compared apart from the display, which cannot show whether a blank separates
    // two arguments or belongs to a path.
    EXPECT_EQ(c.Command.Words(), c.Argv.empty() ? Split(c.Display) : c.Argv) << c.What;
  }
}

TEST(ToolCommands, FuseValueTest) {
  struct ValueCase {
    // Bits 1, 2, 4 and 8 tick Low, High, Ext and Lock, and the ticked fields are examined in that
    // order.
    std::uint32_t Mask;
    const char* Low;
    const char* High;
    const char* Ext;
    const char* Lock;
    const char* Failure;  // nullptr: the write goes ahead
  };
  const ValueCase cases[] = {
      {1, "G1", "0", "0", "0", "Value for Lo-Fuse is not"},
      {2, "0", " F", "0", "0", "Value for Hi-Fuse is not"},
      {4, "0", "0", "", "0", "Value for Ex-Fuse is not"},
      {8, "0", "0", "0", "-1", "Value for lockbits is not"},
      {15, "FF", "X", "", "", "Value for Hi-Fuse is not"},  // the first bad one in order
      {2, "G1", "d9", "", "", nullptr},                      // unticked fields are not examined
      {15, "0", "a", "Ff", "3F", nullptr},
  };
  for (const ValueCase& c : cases) {
    FuseDialogData d;
    d.FuseMask = c.Mask;
    d.LowFuse = c.Low;
    d.HighFuse = c.High;
    d.ExtFuse = c.Ext;
    d.LockBits = c.Lock;
    const FuseWritePlan plan = PlanFuseWrite("m328p", "/dev/ttyUSB0", d);
    // A bad value must both withhold the command and name the field. For a plan that goes ahead,
    // just the presence of the command is checked.
    if (c.Failure) {
      EXPECT_FALSE(plan.Command) << c.Failure;
      EXPECT_EQ(plan.InvalidValueLine, c.Failure);
    } else {
      EXPECT_TRUE(plan.Command) << c.Low << c.High;
    }
  }
}

// Values count from byte 0 in the order low, high, extended, lock. Lines such as "avrdude:
// reading" take no place in that count.
TEST(FuseReadParser, ValueLines) {
  struct ParseCase {
    std::vector<const char*> Lines;
    // The tool's exit status. Success needs it to be 0 as well as four good values, so four values
    // with status 1 still do not succeed.
    int Status;
    bool Succeeded;
    // Concerns the value lines alone: too few values or a failing tool leave it false. Three good
    // values with status 0 are therefore neither succeeded nor failed.
    bool Failed;  // a bad value line: nothing is taken
    std::vector<int> Bytes;  // -1: no value for that byte
  };
  const ParseCase cases[] = {
      {{"avrdude: reading", "0xff", "0xde", "0x5", "0x3f"}, 0, true, false, {0xFF, 0xDE, 5, 0x3F}},
      {{"0XAB", "0xcd", "0xEF", "0x01", "0x99"}, 0, true, false, {0xAB, 0xCD, 0xEF, 1}},  // fifth ignored
      {{"0xde", "0x"}, 0, false, true, {}},
      {{"0xg1", "0x12", "0x12", "0x12"}, 0, false, true, {}},
      {{"0x5 ", "0x12", "0x12", "0x12"}, 0, false, true, {}},
      {{"0x62", "0xd9", "0xff"}, 0, false, false, {0x62, 0xD9, 0xFF, -1}},    // three lines only
      {{"0x62", "0xd9", "0xff", "0xff"}, 1, false, false, {0x62, 0xD9, 0xFF, 0xFF}},  // tool failed
      {{"0x62", "0xd9"}, 1, false, false, {0x62, 0xD9, -1, -1}},
      {{"avrdude: ser_open(): can't open device"}, 1, false, false, {-1, -1, -1, -1}},
      {{}, 0, false, false, {-1, -1, -1, -1}},
  };
  for (const ParseCase& c : cases) {
    // A new parser for each case, because values and a failure carry over from line to line.
    FuseReadParser p;
    for (const char* l : c.Lines) p.Line(l);
    // The case without lines needs its own label, as front() on an empty vector is undefined.
    const std::string what = c.Lines.empty() ? "(no line)" : c.Lines.front();
    EXPECT_EQ(p.Succeeded(c.Status), c.Succeeded) << what;
    EXPECT_EQ(p.Failed(), c.Failed) << what;
    // Rows with a bad value line have an empty Bytes, so the loop does not look at the parser's
    // bytes for them.
    for (std::size_t i = 0; i < c.Bytes.size(); ++i) {
      if (c.Bytes[i] < 0) {
        EXPECT_FALSE(p.Byte(static_cast<int>(i))) << what << " byte " << i;
      } else {
        // ASSERT rather than EXPECT, because the next line dereferences the value.
        ASSERT_TRUE(p.Byte(static_cast<int>(i))) << what << " byte " << i;
        EXPECT_EQ(*p.Byte(static_cast<int>(i)), c.Bytes[i]) << what << " byte " << i;
      }
    }
  }
}

}  // namespace
}  // namespace qf
