#include "quillpic/pic_hex.h"

#include <optional>
#include <vector>

namespace quillpic {
namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The record's bytes (count, address, type, data, checksum), or a reason.
std::variant<std::vector<std::uint8_t>, std::string> RecordBytes(std::string_view line) {
  if (line.empty() || line[0] != ':') return std::string("a record must start with ':'");
  line.remove_prefix(1);
  if (line.size() % 2 != 0 || line.size() < 10) return std::string("the record is too short or has an odd number of digits");
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < line.size(); i += 2) {
    const int high = HexDigit(line[i]);
    const int low = HexDigit(line[i + 1]);
    if (high < 0 || low < 0) return std::string("the record holds a character that is not a hex digit");
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  if (bytes.size() != static_cast<std::size_t>(bytes[0]) + 5) return std::string("the byte count does not match the record's length");
  std::uint8_t sum = 0;
  for (const std::uint8_t b : bytes) sum = static_cast<std::uint8_t>(sum + b);
  if (sum != 0) return std::string("checksum mismatch");
  return bytes;
}

void AppendHex(std::string& out, unsigned value, int digits) {
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 15];
}

void AppendRecord(std::string& out, std::uint16_t address, std::uint8_t type, const std::vector<std::uint8_t>& data) {
  std::uint8_t sum = static_cast<std::uint8_t>(data.size() + (address >> 8) + (address & 0xFF) + type);
  out += ':';
  AppendHex(out, static_cast<unsigned>(data.size()), 2);
  AppendHex(out, address, 4);
  AppendHex(out, type, 2);
  for (const std::uint8_t b : data) {
    AppendHex(out, b, 2);
    sum = static_cast<std::uint8_t>(sum + b);
  }
  AppendHex(out, static_cast<std::uint8_t>(-sum) & 0xFF, 2);
  out += '\n';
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
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (line.empty()) continue;
    auto parsed = RecordBytes(line);
    if (auto* reason = std::get_if<std::string>(&parsed)) return HexError{lineNumber, *reason};
    const auto& bytes = std::get<std::vector<std::uint8_t>>(parsed);
    const std::size_t count = bytes[0];
    const std::uint32_t offset = static_cast<std::uint32_t>(bytes[1]) << 8 | bytes[2];
    const std::uint8_t type = bytes[3];
    const std::uint8_t* data = bytes.data() + 4;
    switch (type) {
      case 0x00: {
        const std::uint32_t address = base + offset;
        if (count % 2 != 0 || address % 2 != 0) {
          return HexError{lineNumber, "a data record must hold whole 16-bit words at an even address"};
        }
        // Addresses never wrap: past 4 GiB would be word 0 again.
        if (static_cast<std::uint64_t>(address) + count > std::uint64_t{1} << 32) {
          return HexError{lineNumber, "the record runs past the end of the address space"};
        }
        for (std::size_t i = 0; i < count; i += 2) {
          words[(address + static_cast<std::uint32_t>(i)) / 2] = static_cast<std::uint16_t>(data[i] | data[i + 1] << 8);
        }
        break;
      }
      case 0x01:
        return words;
      case 0x02:
      case 0x04:
        if (count != 2) return HexError{lineNumber, "an extended address record must hold 2 bytes"};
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
    if (start >> 16 != upper) {
      upper = start >> 16;
      AppendRecord(out, 0, 0x04, {static_cast<std::uint8_t>(upper >> 8), static_cast<std::uint8_t>(upper)});
    }
    std::vector<std::uint8_t> data;
    std::uint32_t next = it->first;
    // Consecutive words up to the next 16-byte boundary.
    do {
      data.push_back(static_cast<std::uint8_t>(it->second));
      data.push_back(static_cast<std::uint8_t>(it->second >> 8));
      ++it;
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
    if (address == idWord) continue;
    const bool isData = device.Data && device.Data->Contains(address);
    if (skipOnes && word == (isData ? device.DataOnes() : device.ProgramOnes())) continue;
    saved.emplace(address, word);
  }
  return saved;
}

}  // namespace quillpic
