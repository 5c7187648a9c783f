/*
 * Converts case, hex bytes, quotes and paths, and cuts a byte stream into lines. LineSplitter
 * carries the unfinished line in pending_ from one Feed to the next and calls its sink once for
 * each line end it meets. Finish hands over what is left and resets the state, so it belongs after
 * the last Feed.
 */
#include "frontend/core/text_helpers.h"

#include <algorithm>
#include <cstring>

#include "common/hex_digits.h"
#include "frontend/core/utf8.h"

namespace qf {

std::string UpperText(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

std::string HexByteText(unsigned value) {
  std::string result;
  // Digits come out lowest first and go in at the front: 0x1F gives "F", then "1F". Testing at the
  // end lets 0 still give one digit.
  do {
    result.insert(result.begin(), kHexDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  return result;
}

namespace {
void ReplaceAll(std::string& text, std::string_view from, char to) {
  // The search resumes at the character just written, which is safe while it cannot begin a new
  // match.
  for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos)) {
    text.replace(pos, from.size(), 1, to);
  }
}

// The first CR or LF at or after pos. Two memchr scans beat a per-character test by far.
std::size_t FindLineEnd(std::string_view text, std::size_t pos) {
  const char* begin = text.data() + pos;
  const std::size_t length = text.size() - pos;
  const void* lf = std::memchr(begin, '\n', length);
  const std::size_t lfAt = lf ? static_cast<const char*>(lf) - begin : length;
  // Looks for a CR only in front of the LF found, so the earlier of the two wins; without an LF
  // the whole rest is searched.
  const void* cr = std::memchr(begin, '\r', lfAt);
  const std::size_t at = cr ? static_cast<const char*>(cr) - begin : lfAt;
  return at == length ? std::string_view::npos : pos + at;
}
}  // namespace

void ReplaceQuotes(std::string& text) {
  ReplaceAll(text, "\xE2\x80\x98", '\'');
  ReplaceAll(text, "\xE2\x80\x99", '\'');
}

bool IsHexByteText(std::string_view text) {
  if (text.empty() || text.size() > 2) return false;
  for (char c : text) {
    if (HexDigitValue(c) < 0) return false;
  }
  return true;
}

std::string FileNameOnly(std::string_view path) {
  const auto slash = path.rfind('/');
  // A path that ends in a slash gives an empty name.
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string DirectoryPart(std::string_view path) {
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  // For "/blink.hex" the root itself is the directory; cutting at the slash would give the empty
  // text that means none.
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

void LineSplitter::Feed(std::string_view chunk) {
  std::size_t pos = 0;
  if (lastWasCr_ && !chunk.empty() && chunk.front() == '\n') ++pos;  // rest of a split CR LF
  lastWasCr_ = false;
  while (pos < chunk.size()) {
    // Take the run up to the next line end in one piece: output arrives in large chunks.
    const std::size_t end = FindLineEnd(chunk, pos);
    const std::size_t stop = end == std::string_view::npos ? chunk.size() : end;
    // With the default limit of 255, up to 258 bytes are kept; the rest of a longer line is
    // skipped, but its end is still found.
    if (pending_.size() < Kept()) {
      pending_.append(chunk.substr(pos, std::min(stop - pos, Kept() - pending_.size())));
    }
    // No line end in this chunk: the text stays in pending_ for the next Feed or Finish.
    if (end == std::string_view::npos) break;
    sink_(CutAtCharacter(pending_, maxLength_));
    pending_.clear();
    pos = end + 1;
    if (chunk[end] == '\r') {
      if (pos == chunk.size()) {
        lastWasCr_ = true;
      } else if (chunk[pos] == '\n') {
        ++pos;
      }
    }
  }
}

std::string_view LineSplitter::Pending() const {
  return WithoutUnfinishedCharacter(CutAtCharacter(pending_, maxLength_));
}

void LineSplitter::Finish() {
  // Output that ended with a line end leaves nothing pending, so no extra empty line is handed
  // over.
  if (!pending_.empty()) sink_(CutAtCharacter(pending_, maxLength_));
  pending_.clear();
  lastWasCr_ = false;
}

}  // namespace qf
