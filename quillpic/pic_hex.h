// Intel HEX files as PIC word images: byte address = 2 x word address, each word stored low
// byte first; EEPROM byte n is the word at 0x2100 + n.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "quillpic/device_info.h"

namespace quillpic {

// Word address to word.
using WordImage = std::map<std::uint32_t, std::uint16_t>;

struct HexError {
  int Line = 0;  // 1-based; 0 when the problem is the file as a whole
  std::string Reason;
};

// Record types 00, 01, 02 and 04; 03 and 05 are ignored. Data records need an even length and
// an even address; the end record must be there. Later words win over earlier ones.
std::variant<WordImage, HexError> ParsePicHex(std::string_view text);

// Records of at most 16 bytes that never cross a 16-byte boundary, upper-case hex, extended
// linear address records only above 64 KiB, then the end record.
std::string FormatPicHex(const WordImage& words);

// What a read saves: every word read, less the device ID word (config start + 6, when the
// config range has room for it) and, with skipOnes, the words that are all ones.
WordImage LayoutForSaving(const DeviceInfo& device, const WordImage& read, bool skipOnes);

}  // namespace quillpic
