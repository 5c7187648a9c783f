/*
 * Checks small text helpers for hex bytes, letter case, quotes and paths, then the splitter that
 * turns chunks of output into lines. The splitter keeps state between chunks, so the same text
 * must give the same lines wherever it is divided. Most of its tests use the Split helper, which
 * feeds the chunks in order and then finishes.
 */
#include "frontend/core/text_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qf {
namespace {

TEST(TextHelpers, HexByteTextHasNoLeadingZeros) {
  EXPECT_EQ(HexByteText(0), "0");
  EXPECT_EQ(HexByteText(5), "5");
  EXPECT_EQ(HexByteText(10), "A");
  EXPECT_EQ(HexByteText(15), "F");
  EXPECT_EQ(HexByteText(222), "DE");
  EXPECT_EQ(HexByteText(255), "FF");
}

TEST(TextHelpers, UpperTextChangesOnlyLetters) {
  EXPECT_EQ(UpperText("m328p"), "M328P");
  EXPECT_EQ(UpperText("avrdude version 7.1, URL: <x>"), "AVRDUDE VERSION 7.1, URL: <X>");
  EXPECT_EQ(UpperText("\xC3\xA4-z"), "\xC3\xA4-Z");  // UTF-8 bytes stay as they are
}

TEST(TextHelpers, ReplaceQuotesMakesApostrophes) {
  std::string text = "can\xE2\x80\x99t open \xE2\x80\x98x.hex\xE2\x80\x99";
  ReplaceQuotes(text);
  EXPECT_EQ(text, "can't open 'x.hex'");
  std::string other =
      "\xE2\x80\x9C"
      "double\xE2\x80\x9D";  // other marks are left alone
  ReplaceQuotes(other);
  EXPECT_EQ(other,
            "\xE2\x80\x9C"
            "double\xE2\x80\x9D");
}

TEST(TextHelpers, IsHexByteText) {
  for (const char* good : {"0", "F", "de", "FF", "3f"}) EXPECT_TRUE(IsHexByteText(good)) << good;
  for (const char* bad : {"", " F", "G1", "F ", "-1", "100", "0x"}) {
    // One or two hex digits are accepted and nothing else: no blank, sign, prefix or third digit.
    EXPECT_FALSE(IsHexByteText(bad)) << bad;
  }
}

TEST(TextHelpers, PathParts) {
  EXPECT_EQ(FileNameOnly("/home/u/blink.hex"), "blink.hex");
  EXPECT_EQ(FileNameOnly("blink.hex"), "blink.hex");
  EXPECT_EQ(DirectoryPart("/home/u/blink.hex"), "/home/u");
  // A file in the root keeps the slash as its directory, while a bare name has an empty one.
  EXPECT_EQ(DirectoryPart("/blink.hex"), "/");
  EXPECT_EQ(DirectoryPart("blink.hex"), "");
}

std::vector<std::string> Split(const std::vector<std::string>& chunks, std::size_t max = 255) {
  std::vector<std::string> lines;
  LineSplitter splitter([&lines](std::string_view l) { lines.emplace_back(l); }, max);
  for (const auto& c : chunks) splitter.Feed(c);
  // Finish hands over a last line that has no line end; without it "d" in "a\nb\rc\r\nd" would be
  // lost.
  splitter.Finish();
  return lines;
}

TEST(LineSplitter, AllLineEndsAndChunkBoundaries) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Split({"a\nb\rc\r\nd"}), (V{"a", "b", "c", "d"}));
  EXPECT_EQ(Split({"a\r", "\nb"}), (V{"a", "b"}));  // CR LF split across reads
  // Only CR directly followed by LF is a pair, so the four line ends after "a" give three empty
  // lines. The final LF ends "b" and starts no further line.
  EXPECT_EQ(Split({"a\n\n\r\rb\n"}), (V{"a", "", "", "", "b"}));
  EXPECT_EQ(Split({"x", "y", "z"}), (V{"xyz"}));
  EXPECT_EQ(Split({""}), V{});
}

TEST(LineSplitter, KeepsOnlyTheStartOfLongLines) {
  const auto lines = Split({std::string(300, 'x') + "\nshort"}, 255);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(255, 'x'));
  EXPECT_EQ(lines[1], "short");
}

TEST(LineSplitter, CutsLongLinesBeforeACharacterThatWouldNotFit) {
  const std::string u = "\xC3\xBC";  // two bytes
  // (line, what is kept of it with room for 255 bytes)
  const std::vector<std::pair<std::string, std::string>> cases = {
      {std::string(254, 'x') + u + "tail", std::string(254, 'x')},
      {std::string(253, 'x') + u + "tail", std::string(253, 'x') + u},
      {std::string(254, 'x') + "\xE9tail", std::string(254, 'x') + "\xE9"},  // a byte alone
      {"caf\xE9", "caf\xE9"},
  };
  // With 254 bytes before it, the two-byte character would end at byte 256 and is dropped whole;
  // with 253 it ends at 255 and fits.
  for (const auto& [line, kept] : cases) {
    EXPECT_EQ(Split({line + "\n"}), std::vector<std::string>{kept});
    // The same when the line arrives in pieces, and when it is the last line.
    const std::size_t at = std::min<std::size_t>(254, line.size());
    // The byte at offset 254 arrives alone, so in the first case the splitter sees half a
    // character and must wait for the rest before deciding. The min calls keep substr within a
    // short line, as a start past its end would throw.
    EXPECT_EQ(
        Split({line.substr(0, at), line.substr(at, 1), line.substr(std::min(at + 1, line.size()))}),
        std::vector<std::string>{kept});
  }
}

TEST(LineSplitter, PendingLeavesAHalfArrivedCharacterForLater) {
  std::vector<std::string> lines;
  LineSplitter splitter([&lines](std::string_view l) { lines.emplace_back(l); });
  splitter.Feed("caf\xC3");
  // Pending shows the unfinished line without consuming it: the lone first byte is held back, then
  // appears with its second byte, and "caf" is still there.
  EXPECT_EQ(splitter.Pending(), "caf");
  splitter.Feed("\xA9 ok");
  EXPECT_EQ(splitter.Pending(), "caf\xC3\xA9 ok");
}

}  // namespace
}  // namespace qf
