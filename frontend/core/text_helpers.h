// Small text helpers: case, hex bytes, quotes, paths, and splitting tool output into lines.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace qf {

// Longest text a message line, file name or command line holds.
inline constexpr std::size_t kMaxTextLength = 255;

// Letters a..z become A..Z; every other byte stays as it is.
std::string UpperText(std::string_view text);

// Hexadecimal with capital digits and no leading zeros: 0 -> "0", 255 -> "FF".
std::string HexByteText(unsigned value);

// Tools print typographic single quotes in UTF-8; the Messages window shows apostrophes.
void ReplaceQuotes(std::string& text);

// True for one or two hexadecimal digits and nothing else.
bool IsHexByteText(std::string_view text);

// The last path component: "/home/u/blink.hex" -> "blink.hex".
std::string FileNameOnly(std::string_view path);

// The directory part of a path without its trailing slash; empty when there is none.
std::string DirectoryPart(std::string_view path);

// Splits a byte stream into lines as it arrives. A line ends at LF, CR or CR LF; a CR LF pair
// split across two chunks still ends one line only. Finish() hands over a last unterminated line.
// Bytes beyond maxLength in a line are dropped, so a tool that never ends a line cannot make the
// front end hold its whole output; the cut never splits a UTF-8 character.
class LineSplitter {
 public:
  using LineSink = std::function<void(std::string_view)>;
  explicit LineSplitter(LineSink sink, std::size_t maxLength = kMaxTextLength)
      : sink_(std::move(sink)), maxLength_(maxLength) {}

  void Feed(std::string_view chunk);
  void Finish();
  // The line begun but not yet ended (cut as above), for a display that shows it growing; a
  // character whose bytes have not all come yet is left for later.
  std::string_view Pending() const;

 private:
  // A few bytes past maxLength tell whether the character at the cut is whole.
  std::size_t Kept() const { return maxLength_ + 3; }

  LineSink sink_;
  std::size_t maxLength_;
  std::string pending_;
  bool lastWasCr_ = false;
};

}  // namespace qf
