#include "frontend/core/shown_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/printable_text.h"
#include "frontend/core/utf8.h"

namespace qf {
namespace {

// A terminal as on a UTF-8 console: CJK two columns, a combining accent none.
int TestColumns(char32_t c) {
  if (c >= 0x4E00 && c <= 0x9FFF) return 2;
  if (c >= 0x0300 && c <= 0x036F) return 0;
  return 1;
}

// The columns a shown text takes on that terminal.
int Width(const std::string& shown) {
  int width = 0;
  for (char32_t c : Utf8CodePoints(shown)) width += c < 0x80 ? 1 : TestColumns(c);
  return width;
}

bool IsUtf8(const std::string& text) { return Utf8Text(Utf8CodePoints(text)) == text; }

TEST(ShownName, ShowsEveryByteAndReadsBackExactly) {
  struct Case {
    std::string Bytes;
    std::string Shown;
  };
  const std::vector<Case> cases = {
      {"/home/u/blink.hex", "/home/u/blink.hex"},
      {"/tmp/caf\xE9.hex", "/tmp/caf\\xE9.hex"},  // Latin-1
      {"\xC3\xBC\xE5\xAE\xBD\xF0\x9F\x98\x80", "\xC3\xBC\xE5\xAE\xBD\xF0\x9F\x98\x80"},
      {"a\\b", "a\\\\b"},                                        // backslashes doubled
      {"\\xE9", "\\\\xE9"},                                      // a name that looks escaped
      {"tab\there\nCR\r\x7F", "tab\\x09here\\x0ACR\\x0D\\x7F"},  // controls
      {"\xC2\x85", "\\xC2\\x85"},                                // a C1 control in UTF-8
      {"e\xCC\x81", "e\\xCC\\x81"},                              // takes no column
      {"\xC0\xAF\xED\xA0\x80", "\\xC0\\xAF\\xED\\xA0\\x80"},     // overlong, surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},              // past U+10FFFF
      {"cut\xE2\x82", "cut\\xE2\\x82"},                          // a character cut short
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"", ""},
  };
  for (const Case& c : cases) {
    const std::string shown = ShownName(c.Bytes, TestColumns);
    EXPECT_EQ(shown, c.Shown) << c.Shown;
    EXPECT_EQ(NameBytes(shown), c.Bytes) << c.Shown;
  }
  EXPECT_EQ(ShownName("\xC3\xBC", AsciiColumns), "\\xC3\\xBC");
}

TEST(ShownName, AnyBytesRoundTripAsValidUtf8) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> pick(0, 5);
  // Mostly the bytes that make trouble: backslashes, "x", hex digits and UTF-8 pieces.
  const std::string tricky = "\\xE9aF\xC3\xBC\xE5\xAE\xBD\x80";
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    for (int i = round % 40; i > 0; --i) {
      bytes += pick(random) == 0 ? static_cast<char>(byte(random))
                                 : tricky[static_cast<std::size_t>(byte(random)) % tricky.size()];
    }
    for (ColumnsOf columns : {TestColumns, AsciiColumns}) {
      const std::string shown = ShownName(bytes, columns);
      ASSERT_TRUE(IsUtf8(shown)) << shown;
      ASSERT_EQ(NameBytes(shown), bytes) << shown;
    }
  }
}

// On an ASCII terminal ShownName is the host tools' PrintableText; the general walk, reached
// through another ASCII-only function, must agree with it byte for byte.
int OtherAsciiColumns(char32_t c) { return c < 0x80 ? 1 : 0; }

TEST(ShownName, OnAnAsciiTerminalIsPrintableText) {
  std::vector<std::string> names = {"/tmp/caf\xC3\xA9 \\x41\tend",
                                    "e\xCC\x81\xF4\x90\x80\x80"
                                    "cut\xE2\x82"};
  for (int b = 0; b < 256; ++b) names.push_back(std::string(1, static_cast<char>(b)) + "x");
  std::mt19937 random(11);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 500; ++round) {
    std::string bytes;
    for (int i = round % 24; i > 0; --i) bytes += static_cast<char>(byte(random));
    names.push_back(bytes);
  }
  for (const std::string& name : names) {
    const std::string printable = PrintableText(name);
    ASSERT_EQ(ShownName(name, OtherAsciiColumns), printable) << printable;
    ASSERT_EQ(ShownName(name, AsciiColumns), printable) << printable;
  }
}

TEST(ShownNameEnd, KeepsTheEndOfALongName) {
  struct Case {
    std::string Bytes;
    int Columns;
    std::string Shown;
  };
  const std::vector<Case> cases = {
      {"/home/u/work", 12, "/home/u/work"},
      {"/home/u/work", 10, ".../u/work"},
      {"/h/\xE9\xE9", 10, "...xE9\\xE9"},  // an escape may lose its start, never its end
      {"/h/\xE5\xAE\xBD\xE5\xAD\x97", 6, "...\xE5\xAD\x97"},  // a wide character whole or not
  };
  for (const Case& c : cases) {
    const std::string shown = ShownNameEnd(c.Bytes, c.Columns, TestColumns);
    EXPECT_EQ(shown, c.Shown) << c.Bytes;
    EXPECT_LE(Width(shown), c.Columns) << c.Bytes;
  }
}

TEST(NameBytes, ReadsWhatAUserTypes) {
  struct Case {
    std::string Typed;
    std::string Bytes;
  };
  const std::vector<Case> cases = {
      {"caf\\xe9.hex", "caf\xE9.hex"},  // either case of digits
      {"C:\\new\\x", "C:\\new\\x"},     // a lone backslash stands for itself
      {"\\x4", "\\x4"},                 // one digit is no escape
      {"\\xZZ", "\\xZZ"},
      {"end\\", "end\\"},
      {"\\\\xE9", "\\xE9"},
      {"\\x00", std::string(1, '\0')},
  };
  for (const Case& c : cases) EXPECT_EQ(NameBytes(c.Typed), c.Bytes) << c.Typed;
}

TEST(ShownLine, EscapesButKeepsBackslashesAndLineBreaks) {
  EXPECT_EQ(ShownLine("caf\xE9.hex\nalready exists\\", TestColumns),
            "caf\\xE9.hex\nalready exists\\");
}

TEST(ShownColumns, FillsExactlyTheColumnsAsked) {
  const std::string wide = "\xE5\xAE\xBD\xE5\xAD\x97";  // two characters, two columns each
  struct Case {
    std::string Line;
    int First;
    int Count;
    std::string Row;
  };
  const std::vector<Case> cases = {
      {"caf\xE9 ok", 0, 12, "caf\\xE9 ok  "},
      {"caf\xE9 ok", 5, 4, "E9 o"},  // inside an escape
      {"a\\b", 0, 3, "a\\b"},        // a single backslash stays single
      {wide, 0, 4, wide},
      {wide, 1, 3, " \xE5\xAD\x97"},      // half a character at the left
      {wide, 0, 3, "\xE5\xAE\xBD "},      // and at the right
      {wide, 4, 5, "     "},              // past the end: blanks
      {"a\tb\t", 0, 10, "a       b "},    // tab stops every 8 columns
      {"x\x1B[31m", 0, 9, "x\\x1B[31m"},  // an escape sequence cannot act
      {"e\xCC\x81", 0, 9, "e\\xCC\\x81"},
      {"", 0, 3, "   "},
      {"abc", 0, 0, ""},
  };
  for (const Case& c : cases) {
    const std::string row = ShownColumns(c.Line, c.First, c.Count, TestColumns);
    EXPECT_EQ(row, c.Row) << c.Line << " from " << c.First;
    EXPECT_EQ(Width(row), c.Count) << c.Line << " from " << c.First;
  }
}

TEST(ShownColumns, RandomBytesAlwaysFillTheRow) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 500; ++round) {
    std::string line;
    for (int i = 0; i < 255; ++i) line += static_cast<char>(byte(random));
    const int first = round % 130;
    const std::string row = ShownColumns(line, first, 119, TestColumns);
    ASSERT_TRUE(IsUtf8(row));
    ASSERT_EQ(Width(row), 119) << "from " << first;
  }
}

// How far the Messages window may scroll to the right: the end of what ShownColumns draws.
TEST(ShownWidth, IsWhereTheDrawnLineEnds) {
  const std::string wide = "\xE5\xAE\xBD\xE5\xAD\x97";
  const std::vector<std::pair<std::string, int>> cases = {
      {"caf\xE9 ok", 10},
      {wide, 4},
      {"a\tb\t", 16},
      {"", 0},
      {std::string(255, 'x'), 255},
      {std::string(255, '\x01'), 4 * 255},  // every byte an escape: wider than 255 columns
  };
  for (const auto& [line, width] : cases) EXPECT_EQ(ShownWidth(line, TestColumns), width) << line;
  std::mt19937 random(5);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 200; ++round) {
    std::string line;
    for (int i = 0; i < 255; ++i) line += static_cast<char>(byte(random));
    const int width = ShownWidth(line, TestColumns);
    ASSERT_EQ(ShownColumns(line, width, 8, TestColumns), std::string(8, ' '));
    ASSERT_NE(ShownColumns(line, 0, width, TestColumns).find_first_not_of(' '), std::string::npos);
  }
}

}  // namespace
}  // namespace qf
