/*
 * Escapes text byte by byte in one pass.
 */
#include "common/printable_text.h"

namespace qf {

std::string PrintableText(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    // Plain char may be negative and would index outside kDigits; as unsigned, 0xE9 splits into 14
    // and 9, giving \xE9.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      shown += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7F) {
      shown += c;
    } else {
      shown += "\\x";
      shown += kDigits[byte >> 4];
      shown += kDigits[byte & 15];
    }
  }
  return shown;
}

}  // namespace qf
