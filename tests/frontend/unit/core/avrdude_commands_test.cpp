/*
 * Holds the command lines built for avrdude to their exact text, and checks how the fuse bytes
 * that avrdude prints are taken apart again. The tests are mainly tables of cases run through one
 * loop, so a new part or a new wording is a new row. Dialog values pass through PlanFuseWrite,
 * which yields either a command or the message that refuses them. Readback goes the other way: a
 * FuseReadback made for one part's row is fed the output line by line, and is asked for its
 * verdict and bytes afterwards. The last test starts a real shell with a fake avrdude, because
 * quoting can only be proved by running it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>
#include <fstream>

#include "common/temp_folder.h"
#include "frontend/core/avrdude_commands.h"
#include "frontend/os/process_runner.h"
#include "tests/frontend/unit/core/command_cases.h"

namespace qf {
namespace {

TEST(AvrdudeCommands, DisplayTextAndArguments) {
  // FuseMask has one bit per ticked field: 1 low, 2 high, 4 extended, 8 lock. Here 3 is low plus
  // high, so the command must carry two -U options and nothing for the other two.
  FuseDialogData lowHigh;
  lowHigh.FuseMask = 3;
  lowHigh.LowFuse = "FF";
  lowHigh.HighFuse = "de";
  FuseDialogData lockOnly;
  lockOnly.FuseMask = 8;
  lockOnly.LockBits = "3F";
  lockOnly.LowFuse = "zz";  // not ticked: never looked at

  // Each row holds a name, the command, its display text and, where it matters, its separate
  // words. The display text has two blanks before -p, yet the words of the "blank in name" row
  // contain no empty word, and the path with a blank stays a single word there. The fuse rows
  // dereference Command directly, so their dialog values have to be valid ones.
  const CommandCase cases[] = {
      {"flash write",
       AvrFlashWriteCommand("m328p", "/dev/ttyUSB0", " -B 10", "/home/u/blink.hex"),
       "avrdude -c stk500v2 -V -b 115200  -p m328p -P /dev/ttyUSB0 -B 10 -U "
       "flash:w:/home/u/blink.hex",
       {}},
      {"flash read",
       AvrFlashReadCommand("m328p", "/dev/ttyUSB0", " -B 10", "/home/u/blink.hex"),
       "avrdude -c stk500v2 -V -b 115200  -p m328p -P /dev/ttyUSB0 -B 10 -U "
       "flash:r:/home/u/blink.hex:i",
       {}},
      {"flash write, empty name",
       AvrFlashWriteCommand("1200", "/dev/ttyACM0", " -B 1", ""),
       "avrdude -c stk500v2 -V -b 115200  -p 1200 -P /dev/ttyACM0 -B 1 -U flash:w:",
       {}},
      {"flash write, blank in name",
       AvrFlashWriteCommand("m8", "/dev/ttyS0", " -B 20", "/a b/c.hex"),
       "avrdude -c stk500v2 -V -b 115200  -p m8 -P /dev/ttyS0 -B 20 -U flash:w:/a b/c.hex",
       {"avrdude", "-c", "stk500v2", "-V", "-b", "115200", "-p", "m8", "-P", "/dev/ttyS0", "-B",
        "20", "-U", "flash:w:/a b/c.hex"}},
      {"fuse write",
       *PlanFuseWrite("m328p", "/dev/ttyUSB0", lowHigh).Command,
       "avrdude -c stk500v2 -V -b 115200  -p m328p -B 10 -P /dev/ttyUSB0 "
       "-U lfuse:w:0xFF:m -U hfuse:w:0xde:m ",
       {}},
      {"lock write",
       *PlanFuseWrite("m328p", "/dev/ttyUSB0", lockOnly).Command,
       "avrdude -c stk500v2 -V -b 115200  -p m328p -B 10 -P /dev/ttyUSB0 -U lock:w:0x3F:m ",
       {}},
      {"fuse read",
       FuseReadCommand("t85", "/dev/ttyACM0"),
       "avrdude -c stk500v2 -V -b 115200  -p t85 -B 10 -P /dev/ttyACM0 "
       "-U lfuse:r:-:h -U hfuse:r:-:h -U efuse:r:-:h -U lock:r:-:h",
       {}},
      {"firmware",
       FirmwareInstallCommand("/dev/ttyACM0", "/tmp/quillforge.hex"),
       "avrdude -c arduino -p m328p -P /dev/ttyACM0 -b 115200 -V -U flash:w:/tmp/quillforge.hex:i",
       {}},
      {"version", AvrdudeVersionCommand(), "avrdude --version", {}},
  };
  ExpectCommands(cases);
}

TEST(AvrdudeCommands, FuseValueTest) {
  struct ValueCase {
    // The same bits as FuseDialogData::FuseMask, so 15 examines all four fields and 2 the high
    // fuse alone.
    std::uint32_t Mask;
    const char* Low;
    const char* High;
    const char* Ext;
    const char* Lock;
    const char* Failure;  // nullptr: the write goes ahead
  };
  // A value passes as one or two hex digits in either case, as "0", "a", "Ff" and "d9" show. An
  // empty string, a leading blank, a minus sign or a letter past F is refused with the message of
  // its field.
  const ValueCase cases[] = {
      {1, "G1", "0", "0", "0", "Value for Lo-Fuse is not"},
      {2, "0", " F", "0", "0", "Value for Hi-Fuse is not"},
      {4, "0", "0", "", "0", "Value for Ex-Fuse is not"},
      {8, "0", "0", "0", "-1", "Value for lockbits is not"},
      {15, "FF", "X", "", "", "Value for Hi-Fuse is not"},  // the first bad one in order
      {2, "G1", "d9", "", "", nullptr},                     // unticked fields are not examined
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
    if (c.Failure) {
      // Both halves of the plan are checked: a refused value must leave no command that a caller
      // could run by mistake, and the message must name the field at fault.
      EXPECT_FALSE(plan.Command) << c.Failure;
      EXPECT_EQ(plan.InvalidValueLine, c.Failure);
    } else {
      EXPECT_TRUE(plan.Command) << c.Low << c.High;
    }
  }
}

// avrdude names each memory before its value; a part without a byte skips it, so the values
// are matched by that name, never by their place.
TEST(FuseReadback, ValueLinesByMemoryName) {
  // r and m frame a memory name as avrdude announces it, so r + "lfuse" + m is "avrdude: reading
  // lfuse memory ...".
  const std::string r = "avrdude: reading ";
  const std::string m = " memory ...";
  struct ParseCase {
    const char* Part;
    std::vector<std::string> Lines;
    int Status;
    bool Succeeded;
    bool Failed;             // a bad value line, or one that no memory name announced
    // An empty list leaves the bytes unchecked; the rows with a malformed value line use that.
    std::vector<int> Bytes;  // low (or the single fuse), high, extended, lock; -1: none
  };
  const ParseCase cases[] = {
      {"m328p",
       {r + "lfuse" + m, "avrdude: writing output file <stdout>", "0xff", r + "hfuse" + m, "0xde",
        r + "efuse" + m, "0x5", r + "lock" + m, "0x3f"},
       0,
       true,
       false,
       {0xFF, 0xDE, 5, 0x3F}},
      // Three bytes and the lock, in another order than the command's.
      {"m328p",
       {r + "lock" + m, "0XCF", r + "efuse" + m, "0xFD", r + "lfuse" + m, "0x62", r + "hfuse" + m,
        "0xd9"},
       0,
       true,
       false,
       {0x62, 0xD9, 0xFD, 0xCF}},
      // Two fuse bytes: the skipped efuse leaves no gap that would shift the lock.
      {"m8",
       {r + "lfuse" + m, "0xe1",
        "avrdude warning: skipping -U efuse:r:-:h as memory not defined for part ATmega8",
        r + "hfuse" + m, "0xd9", r + "lock" + m, "0xff"},
       0,
       true,
       false,
       {0xE1, 0xD9, -1, 0xFF}},
      {"t13",
       {r + "lfuse" + m, "0x6a", r + "hfuse" + m, "0xff", r + "lock" + m, "0x3f"},
       0,
       true,
       false,
       {0x6A, 0xFF, -1, 0x3F}},
      // One fuse byte, in the low row.
      {"t12", {r + "fuse" + m, "0x52", r + "lock" + m, "0x6"}, 0, true, false, {0x52, -1, -1, 6}},
      {"4433", {r + "fuse" + m, "0xda"}, 0, false, false, {0xDA, -1, -1, -1}},  // no lock line
      {"m328p", {r + "lfuse" + m, "0x62", "0xd9"}, 0, false, true, {0x62, -1, -1, -1}},
      {"m328p", {"0x62"}, 0, false, true, {-1, -1, -1, -1}},
      {"m328p", {r + "lfuse" + m, "0x"}, 0, false, true, {}},
      {"m328p", {r + "lfuse" + m, "0xg1"}, 0, false, true, {}},
      {"m328p", {r + "lfuse" + m, "0x5 "}, 0, false, true, {}},
      {"m328p", {r + "lfuse" + m, "0x123"}, 0, false, true, {}},
      {"m328p",
       {r + "lfuse" + m, "0x62", r + "hfuse" + m, "0xd9", r + "efuse" + m, "0xff", r + "lock" + m,
        "0xff"},
       1,
       false,
       false,
       {0x62, 0xD9, 0xFF, 0xFF}},  // the tool failed
      {"m328p", {"avrdude: ser_open(): can't open device"}, 1, false, false, {-1, -1, -1, -1}},
      {"m328p", {}, 0, false, false, {-1, -1, -1, -1}},
  };
  for (const ParseCase& c : cases) {
    const AvrFuseRow* row = AvrFuseRowOf(c.Part);
    ASSERT_NE(row, nullptr) << c.Part;
    // A new reader for each case, since it gathers values over its lines and would carry bytes
    // from one row into the next.
    FuseReadback p(*row);
    for (const std::string& l : c.Lines) p.Line(l);
    const std::string what =
        std::string(c.Part) + ": " + (c.Lines.empty() ? "(no line)" : c.Lines.back());
    // Succeeded and Failed are not opposites. The 4433 row lacks its lock line, so it has not
    // succeeded although no line was bad, and a nonzero exit status denies success even when all
    // four bytes arrived.
    EXPECT_EQ(p.Succeeded(c.Status, ReadableBytes(*row)), c.Succeeded) << what;
    EXPECT_EQ(p.Failed(), c.Failed) << what;
    for (std::size_t i = 0; i < c.Bytes.size(); ++i) {
      const auto& got = p.Values().Bytes[i];
      if (c.Bytes[i] < 0) {
        EXPECT_FALSE(got) << what << " byte " << i;
      } else {
        // ASSERT rather than EXPECT, because the next line dereferences the optional.
        ASSERT_TRUE(got) << what << " byte " << i;
        EXPECT_EQ(*got, c.Bytes[i]) << what << " byte " << i;
      }
    }
  }
}

// Each part is asked for exactly the bytes it has; the single fuse byte by its own name.
TEST(AvrdudeCommands, FuseReadAsksForTheBytesThePartHas) {
  // The options start with a blank because they are appended straight after the port. The t15 and
  // m103 rows use the memory name "fuse" and have no high or extended byte to ask for.
  const std::pair<const char*, const char*> cases[] = {
      {"m328p", " -U lfuse:r:-:h -U hfuse:r:-:h -U efuse:r:-:h -U lock:r:-:h"},
      {"m8", " -U lfuse:r:-:h -U hfuse:r:-:h -U lock:r:-:h"},
      {"t13", " -U lfuse:r:-:h -U hfuse:r:-:h -U lock:r:-:h"},
      {"t15", " -U fuse:r:-:h -U lock:r:-:h"},
      {"m103", " -U fuse:r:-:h -U lock:r:-:h"},
  };
  for (const auto& [part, options] : cases) {
    EXPECT_EQ(FuseReadCommand(part, "/dev/ttyUSB0").Display(),
              std::string("avrdude -c stk500v2 -V -b 115200  -p ") + part +
                  " -B 10 -P /dev/ttyUSB0" + options);
  }
  // Only byte 0 is set, so only that byte is written, and the same command then reads it back. The
  // part's row turns byte 0 into "fuse" for a t12, where an m328p would have "lfuse".
  FuseValues values;
  values.Bytes[0] = 0x52;
  EXPECT_EQ(FuseWriteCommand(*AvrFuseRowOf("t12"), "/dev/ttyUSB0", 250, values).Display(),
            "avrdude -c stk500v2 -V -b 115200  -p t12 -B 250 -P /dev/ttyUSB0 -U fuse:w:0x52:m "
            "-U fuse:r:-:h");
}

// The terminal commands reach avrdude on standard input, and the shell reads neither the part
// nor the port: a port name full of shell text arrives as one word, and nothing of it runs.
TEST(AvrdudeCommands, ClockOutputPipesFoscIntoAvrdudesTerminal) {
  TempFolder folder("qf-clock-test");
  ASSERT_TRUE(folder.Created());
  const std::string fake = folder.File("avrdude");
  std::ofstream(fake) << "#!/bin/sh\ncat\nfor a; do echo \"[$a]\"; done\n";
  ASSERT_EQ(::chmod(fake.c_str(), 0700), 0);
  // If a shell ever evaluated this name, the $(touch ...) part would create the file "ran"; the
  // backticks and the semicolon try two more ways to break out of the word.
  const std::string port = "/dev/tty$(touch " + folder.File("ran") + ") `x` ;x";
  for (const bool on : {true, false}) {
    // With sh -c, the word after the script becomes $0 and the following ones $1 onwards. So
    // words[3] is $0 and words[4], the program to start, is $1, and the port too reaches the
    // script as a parameter instead of as script text.
    Words words = ClockOutputCommand("m328p", port, on).Words();
    ASSERT_GE(words.size(), 5u);
    EXPECT_EQ(Words(words.begin(), words.begin() + 2), (Words{"sh", "-c"}));
    ASSERT_EQ(words[4], "avrdude");
    // Replaced by the full path of the fake, so that no avrdude installed on the machine is
    // started.
    words[4] = fake;
    std::string output;
    const RunResult result =
        RunProcess(words, OutputMode::Merged, [&output](std::string_view s) { output += s; });
    EXPECT_EQ(result.ExitStatus, 0) << output;
    // The terminal commands come first because the fake runs cat before it lists its arguments;
    // "quit" has to follow the fosc line to end avrdude's terminal.
    EXPECT_EQ(output, std::string(on ? "fosc 1M" : "fosc off") +
                          "\nquit\n[-c]\n[stk500v2]\n[-b]\n[115200]\n[-p]\n[m328p]\n[-P]\n[" +
                          port + "]\n[-F]\n[-t]\n");
  }
  EXPECT_FALSE(std::ifstream(folder.File("ran")).good());
}

}  // namespace
}  // namespace qf
