/*
 * Builds the printable form byte by byte, so it can be up to four times as long as the text.
 */
#include "common/printable_text.h"

#include "common/hex_digits.h"

namespace qf {

void AppendByteEscape(std::string& out, unsigned char byte) {
  out += "\\x";
  AppendHex(out, byte, 2);
}

std::string PrintableText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      shown += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7F) {
      shown += c;
    } else {
      // A line feed comes out as \x0A, DEL as \x7F.
      AppendByteEscape(shown, byte);
    }
  }
  return shown;
}

}  // namespace qf
