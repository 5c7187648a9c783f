/*
 * Builds commands from fixed pieces and values, appended in call order, and checks both results:
 * the display text, which joins the pieces unchanged, and the words, which are the argument list.
 * Fixed text is split at blanks; a value never is, and it joins whatever fixed text it touches.
 */
#include "frontend/core/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qf {
namespace {

using Words = std::vector<std::string>;

// The path keeps its blank, and "flash:r:" and ":i" stick to it because no fixed blank lies
// between. The double blank before -p shows in the display but adds no empty word.
TEST(CommandLine, FixedPiecesSplitAtBlanksValuesNever) {
  CommandLine c;
  c.Fixed("avrdude -c stk500v2 -V -b 115200 ")
      .Fixed(" -p ")
      .Value("m328p")
      .Fixed(" -P ")
      .Value("/dev/ttyUSB0")
      .Fixed(" -B 10")
      .Fixed(" -U flash:r:")
      .Value("/tmp/my file.hex")
      .Fixed(":i");
  EXPECT_EQ(c.Display(),
            "avrdude -c stk500v2 -V -b 115200  -p m328p -P /dev/ttyUSB0 -B 10 -U "
            "flash:r:/tmp/my file.hex:i");
  EXPECT_EQ(c.Words(),
            (Words{"avrdude", "-c", "stk500v2", "-V", "-b", "115200", "-p", "m328p", "-P",
                   "/dev/ttyUSB0", "-B", "10", "-U", "flash:r:/tmp/my file.hex:i"}));
}

TEST(CommandLine, ValueCannotAddOptions) {
  CommandLine c;
  c.Fixed("tool -U flash:w:").Value("x.hex -U lfuse:w:0x00:m");
  EXPECT_EQ(c.Words(), (Words{"tool", "-U", "flash:w:x.hex -U lfuse:w:0x00:m"}));
}

TEST(CommandLine, EmptyValueGivesNoWord) {
  CommandLine c;
  c.Fixed("hexmuleide wr ").Value("/dev/ttyUSB0").Fixed(" ").Value("").Fixed(" nowait");
  EXPECT_EQ(c.Display(), "hexmuleide wr /dev/ttyUSB0  nowait");
  EXPECT_EQ(c.Words(), (Words{"hexmuleide", "wr", "/dev/ttyUSB0", "nowait"}));
}

TEST(CommandLine, QuotesInValuesArePlainCharacters) {
  CommandLine c;
  c.Fixed("tool ").Value("it's \"x\".hex");
  EXPECT_EQ(c.Words(), (Words{"tool", "it's \"x\".hex"}));
}

TEST(CommandLine, LongValueStaysWhole) {
  const std::string path = "/tmp/" + std::string(400, 'd') + "/f.hex";
  CommandLine c;
  c.Fixed("tool -i ").Value(path);
  EXPECT_EQ(c.Words().back(), path);
  EXPECT_GT(c.Display().size(), 255u);
}

}  // namespace
}  // namespace qf
