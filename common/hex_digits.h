// Hexadecimal digits, the one table and parser every program here uses: HEX files, escapes of
// unprintable bytes, the programmers' character protocols. Pure: the front end's core may use it.
#pragma once

namespace qf {

// Index 0..15 gives the upper-case digit.
inline constexpr char kHexDigits[] = "0123456789ABCDEF";

// 0..15 for a hex digit of either case, -1 for any other character.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Two digits, high first, as 0..255; -1 when either is not a hex digit.
constexpr int HexPairValue(char high, char low) {
  const int h = HexDigitValue(high);
  const int l = HexDigitValue(low);
  return h < 0 || l < 0 ? -1 : h * 16 + l;
}

// Appends value as `digits` upper-case hex digits, most significant first.
template <typename Text>
void AppendHex(Text& out, unsigned value, int digits) {
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
    out += kHexDigits[(value >> shift) & 15];
}

// Index 0..15 gives the lower-case digit: how sha256sum prints a digest and avrdude a signature.
inline constexpr char kLowerHexDigits[] = "0123456789abcdef";

// Appends each byte of bytes (chars or 8-bit numbers) as two lower-case hex digits, high first.
template <typename Text, typename Bytes>
void AppendLowerHexBytes(Text& out, const Bytes& bytes) {
  for (const auto byte : bytes) {
    const auto b = static_cast<unsigned char>(byte);
    out += kLowerHexDigits[b >> 4];
    out += kLowerHexDigits[b & 15];
  }
}

}  // namespace qf
