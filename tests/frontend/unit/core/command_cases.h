// The case table the command-builder tests share: each command's display text and the words
// it is run with.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "frontend/core/command_line.h"

namespace qf {

using Words = std::vector<std::string>;

struct CommandCase {
  const char* What;
  CommandLine Command;
  std::string Display;
  Words Argv;  // empty: the display split at blanks
};

inline Words SplitAtBlanks(const std::string& text) {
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
  if (!w.empty()) words.push_back(w);
  return words;
}

inline void ExpectCommands(std::span<const CommandCase> cases) {
  for (const CommandCase& c : cases) {
    EXPECT_EQ(c.Command.Display(), c.Display) << c.What;
    EXPECT_EQ(c.Command.Words(), c.Argv.empty() ? SplitAtBlanks(c.Display) : c.Argv) << c.What;
  }
}

}  // namespace qf
