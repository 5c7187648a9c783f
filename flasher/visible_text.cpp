/*
 * Escapes text byte by byte, so a two-byte UTF-8 character becomes two escapes.
 */
#include "visible_text.hpp"

#include "hex_text.hpp"

namespace hexmulen {

std::string Visible(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    // A plain char may be negative from 0x80 on.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      shown += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7F) {
      shown += c;
    } else {
      shown += "\\x" + HexByte(byte);
    }
  }
  return shown;
}

}  // namespace hexmulen
