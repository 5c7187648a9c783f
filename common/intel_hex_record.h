// One Intel HEX record, read strictly and written in the one layout every tool here writes.
// quillpic's files and the bench's images go through it; hexmulen keeps its own lenient
// reader (hexmulen/flash_image.cpp says why). Pure: no file, no system call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qf {

struct HexRecord {
  std::uint8_t Type = 0;
  std::uint16_t Offset = 0;
  std::vector<std::uint8_t> Data;
};

// What is wrong with a line that is not a record, in the order it is checked.
enum class HexRecordFault {
  NoColon,        // the line does not start with ':'
  BadLength,      // fewer than five bytes, or an odd number of digits
  NotHexDigit,    // a character that is not a hex digit
  CountMismatch,  // the byte count does not match the record's length
  BadChecksum,    // the bytes do not sum to 0 modulo 256
};

// A line without its line end: ':' then byte count, offset (high byte first), type, data and
// checksum as pairs of hex digits in either case. Nothing is skipped or forgiven.
std::variant<HexRecord, HexRecordFault> ParseHexRecord(std::string_view line);

// The fault as a user reads it, e.g. "checksum mismatch".
const char* HexRecordFaultText(HexRecordFault fault);

// Appends the record in upper-case digits with its checksum and a line feed.
void AppendHexRecord(std::string& out, std::uint8_t type, std::uint16_t offset,
                     const std::uint8_t* data, std::size_t count);

}  // namespace qf
