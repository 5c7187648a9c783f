/*
 * Text helpers for path names, hex values and tool output. LineSplitter turns a stream of chunks
 * into lines for its sink; the unfinished line and the CR flag live in the object between calls,
 * so chunks may break anywhere. Finish must follow the last Feed, or a final line without a line
 * end is lost.
 */
#include "text_helpers.h"

namespace qf {

std::string UpperText(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

// Puts each lower digit in first and higher ones before it, without padding: 10 gives "A", 255
// gives "FF", and 0 still gives "0" because the loop body runs once.
std::string HexByteText(unsigned value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string result;
  do {
    result.insert(result.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  return result;
}

namespace {
void ReplaceAll(std::string& text, std::string_view from, char to) {
  for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos)) {
    text.replace(pos, from.size(), 1, to);
  }
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
}  // namespace

void ReplaceQuotes(std::string& text) {
  ReplaceAll(text, "\xE2\x80\x98", '\'');
  ReplaceAll(text, "\xE2\x80\x99", '\'');
}

bool IsHexByteText(std::string_view text) {
  if (text.empty() || text.size() > 2) return false;
  for (char c : text) {
    if (!IsHexDigit(c)) return false;
  }
  return true;
}

std::string FileNameOnly(std::string_view path) {
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string DirectoryPart(std::string_view path) {
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

// "a\r" then "\nb\n" gives "a" and "b", with no empty line between. Characters past maxLength_ are
// dropped until the line ends.
void LineSplitter::Feed(std::string_view chunk) {
  for (char c : chunk) {
    if (c == '\n' && lastWasCr_) {
      lastWasCr_ = false;  // second half of CR LF: the line already ended
      continue;
    }
    lastWasCr_ = (c == '\r');
    if (c == '\n' || c == '\r') {
      sink_(pending_);
      pending_.clear();
    } else if (pending_.size() < maxLength_) {
      pending_.push_back(c);
    }
  }
}

void LineSplitter::Finish() {
  if (!pending_.empty()) sink_(pending_);
  pending_.clear();
  lastWasCr_ = false;
}

}  // namespace qf
