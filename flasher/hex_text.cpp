/*
 * Converts digits both ways, building bytes and words from single digits. Parsing reports a bad
 * hex digit as an empty result, except for the decimal pair, which gives 0.
 */
#include "flasher/hex_text.h"

namespace hexmulen {

char HexDigit(unsigned nibble) {
  return "0123456789ABCDEF"[nibble & 0x0F];
}

std::optional<unsigned> HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  return std::nullopt;
}

std::optional<std::uint8_t> HexPairValue(char high, char low) {
  const auto h = HexDigitValue(high);
  const auto l = HexDigitValue(low);
  if (!h || !l) return std::nullopt;
  return static_cast<std::uint8_t>(*h * 16 + *l);
}

std::string HexByte(std::uint8_t value) {
  // HexDigit masks its argument to four bits, so the low digit needs no mask here: A5 gives 'A',
  // then '5'.
  return {HexDigit(value >> 4), HexDigit(value)};
}

std::string HexWord(std::uint16_t value) {
  return HexByte(static_cast<std::uint8_t>(value >> 8)) + HexByte(static_cast<std::uint8_t>(value));
}

std::uint8_t DecimalPairValue(char tens, char units) {
  const bool digits = tens >= '0' && tens <= '9' && units >= '0' && units <= '9';
  // A hex letter fails this test too, so "1E" gives 0.
  if (!digits) return 0;
  return static_cast<std::uint8_t>((tens - '0') * 10 + (units - '0'));
}

}  // namespace hexmulen
