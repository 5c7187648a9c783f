/*
 * Converts between numbers and their hex or decimal digits; the byte and word forms are built on
 * HexDigit, which takes its digits from qf's shared table.
 */
#include "hexmulen/hex_text.h"

#include "common/hex_digits.h"

namespace hexmulen {

char HexDigit(unsigned nibble) { return qf::kHexDigits[nibble & 0x0F]; }

std::optional<std::uint8_t> HexPairValue(char high, char low) {
  const int value = qf::HexPairValue(high, low);
  if (value < 0) return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

// HexDigit masks to four bits, so the unshifted value gives the low digit: A7 becomes "A7".
std::string HexByte(std::uint8_t value) { return {HexDigit(value >> 4), HexDigit(value)}; }

std::string HexWord(std::uint16_t value) {
  return HexByte(static_cast<std::uint8_t>(value >> 8)) + HexByte(static_cast<std::uint8_t>(value));
}

std::uint8_t DecimalPairValue(char tens, char units) {
  const bool digits = tens >= '0' && tens <= '9' && units >= '0' && units <= '9';
  if (!digits) return 0;
  return static_cast<std::uint8_t>((tens - '0') * 10 + (units - '0'));
}

}  // namespace hexmulen
