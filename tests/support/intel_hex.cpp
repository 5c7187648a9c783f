/*
 * Turns a block of bytes into Intel HEX text and HEX text back into a map from address to byte.
 * The writer cuts the data into records and announces each change of the upper 16 address bits;
 * the reader checks each record up to the end record and adds the base last announced to its
 * 16-bit address.
 */
#include "tests/support/intel_hex.h"

#include <algorithm>
#include <sstream>

namespace qf::test {
namespace {

// The record's bytes (count, address, type, data), their two's complement sum appended, as
// upper-case hex after the colon.
std::string RecordLine(std::uint8_t type, std::uint16_t address, const std::uint8_t* data,
                       std::size_t count) {
  std::vector<std::uint8_t> raw = {static_cast<std::uint8_t>(count),
                                   static_cast<std::uint8_t>(address >> 8),
                                   static_cast<std::uint8_t>(address), type};
  raw.insert(raw.end(), data, data + count);
  std::uint8_t sum = 0;
  for (const std::uint8_t b : raw) sum = static_cast<std::uint8_t>(sum + b);
  // Makes all bytes of the record add up to 0 modulo 256. The end record's bytes 00 00 00 01 sum
  // to 1, which gives FF; a sum of 0 gives 0x100, cut to 00.
  raw.push_back(static_cast<std::uint8_t>(0x100 - sum));
  static const char kDigits[] = "0123456789ABCDEF";
  std::string line = ":";
  for (const std::uint8_t b : raw) {
    line += kDigits[b >> 4];
    line += kDigits[b & 0x0F];
  }
  return line + "\n";
}

}  // namespace

std::string ToIntelHex(std::uint32_t address, const std::vector<std::uint8_t>& data) {
  std::string text;
  // Readers start with upper bits 0 too, so an image below 64 KiB needs no type 04 record.
  std::uint32_t upper = 0;
  for (std::size_t at = 0; at < data.size();) {
    const std::uint32_t here = address + static_cast<std::uint32_t>(at);
    if ((here >> 16) != upper) {
      upper = here >> 16;
      const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(upper >> 8),
                                     static_cast<std::uint8_t>(upper)};
      text += RecordLine(0x04, 0, bytes, 2);
    }
    // 16 bytes, fewer at the end and where a record would cross a 64 KiB boundary.
    const std::size_t count =
        std::min<std::size_t>({16, data.size() - at, 0x10000 - (here & 0xFFFF)});
    text += RecordLine(0x00, static_cast<std::uint16_t>(here), &data[at], count);
    at += count;
  }
  return text + ":00000001FF\n";
}

std::map<std::uint32_t, std::uint8_t> FromIntelHex(const std::string& text) {
  std::map<std::uint32_t, std::uint8_t> bytes;
  std::istringstream lines(text);
  std::string line;
  std::uint32_t base = 0;
  while (std::getline(lines, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty()) continue;
    // The shortest record is the colon and 10 digits, and whole bytes after a colon always make an
    // odd length.
    if (line[0] != ':' || line.size() < 11 || line.size() % 2 == 0) return {};
    std::vector<std::uint8_t> raw;
    for (std::size_t i = 1; i < line.size(); i += 2)
      raw.push_back(static_cast<std::uint8_t>(std::stoul(line.substr(i, 2), nullptr, 16)));
    std::uint8_t sum = 0;
    for (std::uint8_t b : raw) sum = static_cast<std::uint8_t>(sum + b);
    // The sum takes in the checksum byte, so a good record gives 0. The 5 bytes besides the data
    // are count, two of address, type and checksum.
    if (sum != 0 || raw.size() != raw[0] + 5u) return {};
    const std::uint32_t address = static_cast<std::uint32_t>(raw[1] << 8 | raw[2]);
    switch (raw[3]) {
      case 0x00:
        // A byte given twice keeps its later value.
        for (std::size_t i = 0; i < raw[0]; ++i) bytes[base + address + i] = raw[4 + i];
        break;
      case 0x01:
        // Whatever follows the end record is ignored.
        return bytes;
      case 0x02:
        // A value of 0x1000 here gives base 0x10000, the same as 0x0001 in a type 04 record.
        base = static_cast<std::uint32_t>(raw[4] << 8 | raw[5]) << 4;
        break;
      case 0x04:
        base = static_cast<std::uint32_t>(raw[4] << 8 | raw[5]) << 16;
        break;
      default:
        break;
    }
  }
  // Text without an end record still gives the bytes read so far.
  return bytes;
}

}  // namespace qf::test
