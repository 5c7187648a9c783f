/*
 * Turns one line of Intel HEX text into a record or a fault, and builds such lines from raw data.
 * Parsing checks the line's shape, decodes the digit pairs, then tests count and checksum, so the
 * fields are filled only from a line that passed every check. Both directions keep the same rule:
 * all bytes of a record, checksum included, sum to 0 modulo 256.
 */
#include "common/intel_hex_record.h"

#include "common/hex_digits.h"

namespace qf {

std::variant<HexRecord, HexRecordFault> ParseHexRecord(std::string_view line) {
  if (line.empty() || line[0] != ':') return HexRecordFault::NoColon;
  line.remove_prefix(1);
  // With the colon gone, 10 digits are the five bytes around the data: count, two for the offset,
  // type and checksum. An even length also keeps line[i + 1] in range below.
  if (line.size() % 2 != 0 || line.size() < 10) return HexRecordFault::BadLength;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(line.size() / 2);
  for (std::size_t i = 0; i < line.size(); i += 2) {
    const int value = HexPairValue(line[i], line[i + 1]);
    if (value < 0) return HexRecordFault::NotHexDigit;
    bytes.push_back(static_cast<std::uint8_t>(value));
  }
  // The count covers the data only: a count of 16 needs 21 bytes in all.
  if (bytes.size() != static_cast<std::size_t>(bytes[0]) + 5) return HexRecordFault::CountMismatch;
  std::uint8_t sum = 0;
  for (const std::uint8_t b : bytes) sum = static_cast<std::uint8_t>(sum + b);
  if (sum != 0) return HexRecordFault::BadChecksum;
  HexRecord record;
  record.Type = bytes[3];
  record.Offset = static_cast<std::uint16_t>(bytes[1] << 8 | bytes[2]);
  record.Data.assign(bytes.begin() + 4, bytes.end() - 1);
  return record;
}

const char* HexRecordFaultText(HexRecordFault fault) {
  switch (fault) {
    case HexRecordFault::NoColon:
      return "a record must start with ':'";
    case HexRecordFault::BadLength:
      return "the record is too short or has an odd number of digits";
    case HexRecordFault::NotHexDigit:
      return "the record holds a character that is not a hex digit";
    case HexRecordFault::CountMismatch:
      return "the byte count does not match the record's length";
    case HexRecordFault::BadChecksum:
      return "checksum mismatch";
  }
  return "not a record";
}

void AppendHexRecord(std::string& out, std::uint8_t type, std::uint16_t offset,
                     const std::uint8_t* data, std::size_t count) {
  auto sum = static_cast<std::uint8_t>(count + (offset >> 8) + (offset & 0xFF) + type);
  out += ':';
  AppendHex(out, static_cast<unsigned>(count), 2);
  AppendHex(out, offset, 4);
  AppendHex(out, type, 2);
  for (std::size_t i = 0; i < count; ++i) {
    AppendHex(out, data[i], 2);
    sum = static_cast<std::uint8_t>(sum + data[i]);
  }
  // The negated sum brings the total to 0: type 1 at offset 0 without data sums to 1 and gets FF.
  AppendHex(out, static_cast<std::uint8_t>(-sum), 2);
  out += '\n';
}

}  // namespace qf
