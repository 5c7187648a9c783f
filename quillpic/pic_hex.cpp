/*
 * Converts between Intel HEX text and a map from word address to word, and picks the words that a
 * saved file holds. Parsing goes line by line, with a base address that extended address records
 * set for the data records after them, and gives either the whole image or the first error.
 * Formatting relies on the map's ascending order to gather neighbouring words into records.
 */
#include "quillpic/pic_hex.h"

#include <optional>
#include <vector>

#include "common/intel_hex_record.h"

namespace quillpic {
namespace {

void AppendRecord(std::string& out, std::uint16_t address, std::uint8_t type,
                  const std::vector<std::uint8_t>& data) {
  qf::AppendHexRecord(out, type, address, data.data(), data.size());
}

}  // namespace

std::variant<WordImage, HexError> ParsePicHex(std::string_view text) {
  WordImage words;
  std::uint32_t base = 0;
  int lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.remove_suffix(1);
    if (line.empty()) continue;
    auto parsed = qf::ParseHexRecord(line);
    if (auto* fault = std::get_if<qf::HexRecordFault>(&parsed))
      return HexError{lineNumber, qf::HexRecordFaultText(*fault)};
    const auto& record = std::get<qf::HexRecord>(parsed);
    const std::size_t count = record.Data.size();
    const std::uint32_t offset = record.Offset;
    const std::uint8_t type = record.Type;
    const std::uint8_t* data = record.Data.data();
    switch (type) {
      case 0x00: {
        const std::uint32_t address = base + offset;
        if (count % 2 != 0 || address % 2 != 0) {
          return HexError{lineNumber,
                          "a data record must hold whole 16-bit words at an even address"};
        }
        // Addresses never wrap: past 4 GiB would be word 0 again.
        if (static_cast<std::uint64_t>(address) + count > std::uint64_t{1} << 32) {
          return HexError{lineNumber, "the record runs past the end of the address space"};
        }
        for (std::size_t i = 0; i < count; i += 2) {
          // Bytes 34 12 at byte address 0x4200 become the word 0x1234 at 0x2100.
          words[(address + static_cast<std::uint32_t>(i)) / 2] =
              static_cast<std::uint16_t>(data[i] | data[i + 1] << 8);
        }
        break;
      }
      case 0x01:
        // Whatever follows the end record is not looked at.
        return words;
      case 0x02:
      case 0x04:
        if (count != 2) return HexError{lineNumber, "an extended address record must hold 2 bytes"};
        // The bytes 10 00 give the base 0x10000 in a type 02 record and 0x10000000 in a type 04
        // record.
        base = (static_cast<std::uint32_t>(data[0]) << 8 | data[1]) << (type == 0x02 ? 4 : 16);
        break;
      case 0x03:
      case 0x05:
        break;  // start addresses mean nothing to a PIC
      default:
        return HexError{lineNumber, "unknown record type " + std::to_string(type)};
    }
  }
  return HexError{0, "no end-of-file record (the file is cut short)"};
}

std::string FormatPicHex(const WordImage& words) {
  std::string out;
  std::uint32_t upper = 0;
  auto it = words.begin();
  while (it != words.end()) {
    const std::uint32_t start = it->first * 2;
    // `upper` starts at 0, as a reader's base does, so an image below word 0x8000 gets no address
    // record.
    if (start >> 16 != upper) {
      upper = start >> 16;
      AppendRecord(out, 0, 0x04,
                   {static_cast<std::uint8_t>(upper >> 8), static_cast<std::uint8_t>(upper)});
    }
    std::vector<std::uint8_t> data;
    std::uint32_t next = it->first;
    // Consecutive words up to the next 16-byte boundary.
    do {
      data.push_back(static_cast<std::uint8_t>(it->second));
      data.push_back(static_cast<std::uint8_t>(it->second >> 8));
      ++it;
      // A run from word 5 gives a record for words 5 to 7, and the next one starts at word 8. As
      // 64 KiB is such a boundary too, no record needs two upper addresses.
      ++next;
    } while (it != words.end() && it->first == next && next % 8 != 0);
    AppendRecord(out, static_cast<std::uint16_t>(start), 0x00, data);
  }
  out += ":00000001FF\n";
  return out;
}

WordImage LayoutForSaving(const DeviceInfo& device, const WordImage& read, bool skipOnes) {
  std::optional<std::uint32_t> idWord;
  if (device.Config && device.Config->Size() >= 8) idWord = device.Config->First + 6;
  WordImage saved;
  for (const auto& [address, word] : read) {
    // An empty idWord equals no address, so nothing is dropped then.
    if (address == idWord) continue;
    const bool isData = device.Data && device.Data->Contains(address);
    // EEPROM words are compared with the data value, all others, the config range included, with
    // the program value.
    if (skipOnes && word == (isData ? device.DataOnes() : device.ProgramOnes())) continue;
    saved.emplace(address, word);
  }
  return saved;
}

}  // namespace quillpic
