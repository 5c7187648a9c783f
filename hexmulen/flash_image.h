// The 64 KiB memory image that a write sends and a read fills, and the Intel
// HEX text that goes in and out of it.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace hexmulen {

struct FlashImage {
  static constexpr std::size_t kSize = 0x10000;
  // Cells that no record sets stay 00 and are written to the chip as 00.
  std::array<std::uint8_t, kSize> Bytes{};
  // The cells some record sets: a verify compares these and no others.
  std::bitset<kSize> Set;
  // Highest address that a data record filled; empty until one did.
  std::optional<std::uint16_t> LastAddress;
};

struct HexTextError {
  std::size_t Line = 0;  // counted from 1
  std::string Message;
};

// Reads the data records of an Intel HEX text into the image. The reader is
// lenient on purpose, because hand-made and old tool output is common: it takes
// type 00 records only, by position (the byte count and checksum fields are not
// consulted), skips lines without ':' and goes on past the end record. It does
// refuse a non-hexadecimal character inside an address or data byte, since
// such a byte would otherwise reach the chip as a silent 00. That is why it is
// not common/intel_hex_record's strict reader, which quillpic and the bench use:
// files hexmulen has always taken must keep loading.
std::optional<HexTextError> LoadHexText(std::string_view text, FlashImage& image);

// Intel HEX text of a memory read from the chip: one 16-byte type 00 record per
// block from address 0000 (common/intel_hex_record's layout), then ":00000001FF"
// and an empty line; LF line ends.
std::string SaveHexText(std::span<const std::uint8_t> bytes);

}  // namespace hexmulen
