#include "frontend/core/terminal_answerback.h"

#include <gtest/gtest.h>

namespace qf {
namespace {

TEST(TerminalAnswerback, OnlyTheKnownSilentFamiliesSkipTheRequest) {
  for (const char* silent : {"xterm", "xterm-256color", "xterm-kitty", "screen",
                             "screen.xterm-256color", "tmux-256color", "linux", "linux-16color"}) {
    EXPECT_TRUE(AnswerbackNeverComes(silent)) << silent;
  }
  // PuTTY's own name, terminals that may answer, and names that only contain a family's name.
  for (const char* asked : {"", "putty", "putty-256color", "vt100", "ansi", "rxvt-unicode", "Xterm",
                            "my-xterm", "dumb"}) {
    EXPECT_FALSE(AnswerbackNeverComes(asked)) << asked;
  }
}

}  // namespace
}  // namespace qf
