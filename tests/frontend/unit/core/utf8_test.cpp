#include "frontend/core/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qf {
namespace {

TEST(CutAtCharacter, NeverSplitsACharacter) {
  struct Case {
    std::string Bytes;
    std::size_t Max;
    std::string Kept;
  };
  const std::vector<Case> cases = {
      {"abc", 3, "abc"},
      {"a\xC3\xBC", 2, "a"},
      {"a\xC3\xBC", 3, "a\xC3\xBC"},
      {"\xE2\x82\xAC"
       "x",
       2, ""},
      {"\xF0\x9F\x98\x80"
       "x",
       4, "\xF0\x9F\x98\x80"},
      {"a\xE9\xE9", 2, "a\xE9"},  // a stray byte is a character of its own
      {"ab\xC3", 3, "ab\xC3"},    // fits whole: nothing is taken away
  };
  for (const Case& c : cases) EXPECT_EQ(CutAtCharacter(c.Bytes, c.Max), c.Kept) << c.Bytes;
}

TEST(WithoutUnfinishedCharacter, HoldsBackOnlyABeginning) {
  struct Case {
    std::string Bytes;
    std::string Kept;
  };
  const std::vector<Case> cases = {
      {"ab\xC3", "ab"},
      {"ab\xE2\x82", "ab"},
      {"\xF0\x9F\x98", ""},
      {"ab\xC3\xBC", "ab\xC3\xBC"},
      {"ab\xFF", "ab\xFF"},          // leads nothing
      {"ab\xE0\x80", "ab\xE0\x80"},  // could only be overlong
      {"ab\x80", "ab\x80"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(WithoutUnfinishedCharacter(c.Bytes), c.Kept) << c.Bytes;
}

}  // namespace
}  // namespace qf
