#include "frontend/core/utf8.h"

#include <algorithm>

namespace qf {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The length of a character that this byte leads, and the range its second byte must lie in
// (narrower after some leads: no overlong forms, no surrogates, nothing past U+10FFFF); 0 for a
// byte that leads none.
std::size_t LeadLength(unsigned char lead, unsigned char& low, unsigned char& high) {
  low = 0x80;
  high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
    return 4;
  }
  return 0;
}

// Whether the bytes after a lead fit it, as far as they go.
bool FollowersFit(std::string_view bytes, unsigned char low, unsigned char high) {
  for (std::size_t i = 1; i < bytes.size(); ++i) {
    const auto next = static_cast<unsigned char>(bytes[i]);
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return false;
  }
  return true;
}

}  // namespace

std::size_t Utf8CharacterAt(std::string_view bytes, char32_t& codePoint) {
  if (bytes.empty()) return 0;
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  unsigned char low, high;
  const std::size_t length = LeadLength(lead, low, high);
  if (length == 0 || bytes.size() < length || !FollowersFit(bytes.substr(0, length), low, high)) {
    return 0;
  }
  codePoint = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    codePoint = (codePoint << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
  }
  return length;
}

std::string_view CutAtCharacter(std::string_view bytes, std::size_t maxBytes) {
  if (bytes.size() <= maxBytes) return bytes;
  std::size_t at = 0;
  while (at < maxBytes) {
    char32_t c;
    const std::size_t length = std::max<std::size_t>(1, Utf8CharacterAt(bytes.substr(at), c));
    if (at + length > maxBytes) break;
    at += length;
  }
  return bytes.substr(0, at);
}

std::string_view WithoutUnfinishedCharacter(std::string_view bytes) {
  // A character has at most four bytes: only the last three can be the start of one.
  for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
    const std::string_view tail = bytes.substr(bytes.size() - back);
    const auto lead = static_cast<unsigned char>(tail[0]);
    if (lead >= 0x80 && lead < 0xC0) continue;  // a continuation byte: the lead lies further back
    unsigned char low, high;
    const std::size_t length = LeadLength(lead, low, high);
    if (length > back && FollowersFit(tail, low, high)) return bytes.substr(0, bytes.size() - back);
    return bytes;
  }
  return bytes;
}

std::u32string Utf8CodePoints(std::string_view utf8) {
  std::u32string codePoints;
  codePoints.reserve(utf8.size());
  std::size_t at = 0;
  while (at < utf8.size()) {
    char32_t c = kReplacement;
    const std::size_t length = Utf8CharacterAt(utf8.substr(at), c);
    codePoints += length == 0 ? kReplacement : c;
    at += std::max<std::size_t>(1, length);
  }
  return codePoints;
}

std::string Utf8Text(std::u32string_view codePoints) {
  std::string text;
  text.reserve(codePoints.size());
  for (char32_t c : codePoints) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else if (c < 0x800) {
      text += static_cast<char>(0xC0 | (c >> 6));
      text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      text += static_cast<char>(0xE0 | (c >> 12));
      text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      text += static_cast<char>(0xF0 | (c >> 18));
      text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return text;
}

}  // namespace qf
