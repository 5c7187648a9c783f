#include "visible_text.hpp"

#include <gtest/gtest.h>

namespace hexmulen {
namespace {

TEST(Visible, EscapesEveryByteOutsidePrintableAscii) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"in.hex ~!", "in.hex ~!"},
      {"\x1b[2J", "\\x1B[2J"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"\t\r\n\x7f", "\\x09\\x0D\\x0A\\x7F"},
      {"caf\xc3\xa9", "caf\\xC3\\xA9"},
      {"C:\\x1B", "C:\\\\x1B"},  // a typed backslash cannot pass for an escape
  };
  for (const Case& c : cases) EXPECT_EQ(Visible(c.text), c.shown);
}

}  // namespace
}  // namespace hexmulen
