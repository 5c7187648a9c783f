/*
 * Converts between Intel HEX text and bytes held by address. Reading keeps a running base address,
 * set by the extended address records, and adds it to each data record's offset, which is only 16
 * bits wide. The two writers emit no extended address records, so they stop at 64 KiB; both build
 * their lines through Record and close with an end record.
 */
#include "simuno/intel_hex_file.h"

#include <algorithm>
#include <fstream>
#include <optional>

#include "common/intel_hex_record.h"

namespace simuno {
namespace {

constexpr std::size_t kRecordBytes = 16;

// One record: byte count, address, type, data and the two's complement checksum.
std::string Record(std::uint16_t address, std::uint8_t type, const std::uint8_t* data,
                   std::size_t count) {
  std::string line;
  qf::AppendHexRecord(line, type, address, data, count);
  return line;
}

}  // namespace

std::optional<std::map<std::uint32_t, std::uint8_t>> ReadIntelHex(const std::string& path,
                                                                  std::string& error) {
  std::ifstream file(path);
  if (!file) {
    error = "cannot read " + path;
    return std::nullopt;
  }
  // A map keeps gaps in the file as missing addresses; an address given twice keeps the last byte.
  std::map<std::uint32_t, std::uint8_t> data;
  std::uint32_t base = 0;
  // Blank lines count too, so the number in a message matches the file.
  int lineNumber = 0;
  for (std::string line; std::getline(file, line);) {
    ++lineNumber;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty()) continue;
    const auto parsed = qf::ParseHexRecord(line);
    const auto* record = std::get_if<qf::HexRecord>(&parsed);
    if (!record) {
      error = path + " line " + std::to_string(lineNumber) + ": not a valid Intel HEX record";
      return std::nullopt;
    }
    const std::uint8_t type = record->Type;
    const std::uint32_t offset = record->Offset;
    const std::uint8_t* payload = record->Data.data();
    const std::size_t count = record->Data.size();
    if (type == 0x00) {
      for (std::size_t i = 0; i < count; ++i)
        data[base + offset + static_cast<std::uint32_t>(i)] = payload[i];
    } else if (type == 0x01) {
      break;
    } else if (type == 0x02 && count == 2) {
      // A segment: payload 10 00 gives 0x1000 << 4, a base of 0x10000.
      base = (static_cast<std::uint32_t>(payload[0]) << 8 | payload[1]) << 4;
    } else if (type == 0x04 && count == 2) {
      // The upper 16 address bits: payload 00 01 gives the same base of 0x10000.
      base = (static_cast<std::uint32_t>(payload[0]) << 8 | payload[1]) << 16;
    } else if (type != 0x03 && type != 0x05) {
      error = path + " line " + std::to_string(lineNumber) + ": unknown record type";
      return std::nullopt;
    }
  }
  return data;
}

bool WriteIntelHex(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream file(path);
  // The limit keeps at within the 16-bit address field, so the cast below loses nothing.
  for (std::size_t at = 0; at < bytes.size() && at < 0x10000; at += kRecordBytes) {
    const std::size_t count = std::min(kRecordBytes, bytes.size() - at);
    const auto* data = bytes.data() + at;
    if (std::all_of(data, data + count, [](std::uint8_t byte) { return byte == 0xFF; })) {
      continue;
    }
    file << Record(static_cast<std::uint16_t>(at), 0x00, data, count);
  }
  file << Record(0, 0x01, nullptr, 0);
  return file.good();
}

bool WriteIntelHex(const std::string& path, const std::map<std::uint32_t, std::uint8_t>& bytes) {
  std::ofstream file(path);
  std::vector<std::uint8_t> run;
  std::uint32_t start = 0;
  // Writes the collected run as one record and empties it, which lets the next byte set a new
  // start.
  const auto flush = [&] {
    if (!run.empty()) {
      file << Record(static_cast<std::uint16_t>(start), 0x00, run.data(), run.size());
      run.clear();
    }
  };
  for (const auto& [address, byte] : bytes) {
    // The map is sorted, so every later address is out of range too.
    if (address >= 0x10000) {
      break;
    }
    // A run ends at a gap or a 16-byte boundary. Bytes at 0x0E to 0x12 become a record of two at
    // 0x0E and one of three at 0x10.
    if (!run.empty() && (address != start + run.size() || address % kRecordBytes == 0)) {
      flush();
    }
    if (run.empty()) {
      start = address;
    }
    run.push_back(byte);
  }
  // The last run has no following byte to push it out.
  flush();
  file << Record(0, 0x01, nullptr, 0);
  return file.good();
}

}  // namespace simuno
