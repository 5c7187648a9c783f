// Hexadecimal and decimal digit conversions used by the HEX files and by the
// adapter's character protocol, in the forms hexmulen wants, over common/hex_digits.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace hexmulen {

// Nibble 0..15 as an upper-case hex digit.
char HexDigit(unsigned nibble);

// Two hex digits, high first, as a byte, or nothing when either is not a digit.
std::optional<std::uint8_t> HexPairValue(char high, char low);

// Byte as two upper-case hex digits.
std::string HexByte(std::uint8_t value);

// 16-bit value as four upper-case hex digits.
std::string HexWord(std::uint16_t value);

// The adapter sends the signature byte in hex, and the flasher reads those two
// characters as a decimal number: "52" gives 52. Anything but two decimal
// digits gives 0, which names no device.
std::uint8_t DecimalPairValue(char tens, char units);

}  // namespace hexmulen
