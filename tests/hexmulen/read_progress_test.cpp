/*
 * Pins the exact text of flash-read progress: first the ruler strings alone, then a printer fed
 * one Update per byte and closed by Finish. Its bool argument picks plain lines or the redrawn
 * ruler.
 */
#include "hexmulen/read_progress.h"

#include <gtest/gtest.h>

#include <sstream>

namespace hexmulen {
namespace {

TEST(Ruler, StartUpdateAndEnd) {
  EXPECT_EQ(RulerStart(), "Reading ||---------|---------|---------|---------|---------|\r");
  // 4095 of 8191 is 49.99 percent, so 49 shows that the percentage is cut off, not rounded.
  EXPECT_EQ(RulerUpdate(0x0FFF, 0x1FFF, "0.52"),
            "\r\x1b[9C" + std::string(25, '#') + "\r\x1b[60C 49% 0.52s  ");
  EXPECT_EQ(RulerUpdate(0x1FFF, 0x1FFF, "1.00"),
            "\r\x1b[9C" + std::string(51, '#') + "\r\x1b[60C 100% 1.00s  ");
  EXPECT_EQ(RulerEnd("1.63"), "\r\x1b[60C 100% 1.63s  \n");
}

TEST(ReadProgress, PlainLinesInAPipe) {
  std::ostringstream out;
  const qf::ByteLink::Clock::duration elapsed{};
  ReadProgressPrinter progress(out, false);
  for (std::size_t done = 1; done <= 2048; ++done) progress.Update(done, 2048, elapsed);
  progress.Finish(elapsed);
  // No line appears for 2048 itself: neither the last Update nor Finish adds one here.
  EXPECT_EQ(out.str(),
            "reading flash (2048 bytes)\nread 512 of 2048 bytes\nread 1024 of 2048 bytes\n"
            "read 1536 of 2048 bytes\n");
}

TEST(ReadProgress, RulerOnATerminalRedrawsFiftyTimes) {
  std::ostringstream out;
  const qf::ByteLink::Clock::duration elapsed{};
  ReadProgressPrinter progress(out, true);
  for (std::size_t done = 1; done <= 0x2000; ++done) progress.Update(done, 0x2000, elapsed);
  progress.Finish(elapsed);
  const std::string text = out.str();
  // Searching back from position 0 can match only at the start, so this is a prefix check.
  EXPECT_EQ(text.rfind("reading flash (8192 bytes)\n" + RulerStart(), 0), 0u);
  std::size_t redraws = 0;
  // Only RulerUpdate's text moves the cursor 9 columns; the start and end strings lack that
  // sequence, so each hit is one redraw.
  for (auto at = text.find("\x1b[9C"); at != std::string::npos; at = text.find("\x1b[9C", at + 1))
    ++redraws;
  // Every multiple of 1FFF / 50 = 163 from 163 up to 1FFF.
  EXPECT_EQ(redraws, 0x1FFFu / 163);
  EXPECT_EQ(text.substr(text.size() - RulerEnd("0.00").size()), RulerEnd("0.00"));
}

}  // namespace
}  // namespace hexmulen
