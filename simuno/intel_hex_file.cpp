#include "simuno/intel_hex_file.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>

#include "common/hex_digits.h"

namespace simuno {
namespace {

constexpr std::size_t kRecordBytes = 16;

// One record: byte count, address, type, data and the two's complement checksum.
std::string Record(std::uint16_t address, std::uint8_t type, const std::uint8_t* data, std::size_t count) {
  std::uint8_t sum = static_cast<std::uint8_t>(count + (address >> 8) + (address & 0xFF) + type);
  char text[16];
  std::snprintf(text, sizeof text, ":%02zX%04X%02X", count, static_cast<unsigned>(address), type);
  std::string line = text;
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(text, sizeof text, "%02X", data[i]);
    line += text;
    sum = static_cast<std::uint8_t>(sum + data[i]);
  }
  std::snprintf(text, sizeof text, "%02X\n", static_cast<std::uint8_t>(-sum));
  return line + text;
}

// The record's bytes after the colon, or nullopt if the line is not hex pairs.
std::optional<std::vector<std::uint8_t>> RecordBytes(const std::string& line) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 1; i + 1 < line.size(); i += 2) {
    const int value = qf::HexPairValue(line[i], line[i + 1]);
    if (value < 0) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(value));
  }
  if ((line.size() - 1) % 2 != 0) return std::nullopt;
  return bytes;
}

}  // namespace

std::optional<std::map<std::uint32_t, std::uint8_t>> ReadIntelHex(const std::string& path, std::string& error) {
  std::ifstream file(path);
  if (!file) {
    error = "cannot read " + path;
    return std::nullopt;
  }
  std::map<std::uint32_t, std::uint8_t> data;
  std::uint32_t base = 0;
  int lineNumber = 0;
  for (std::string line; std::getline(file, line);) {
    ++lineNumber;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty()) continue;
    const auto bytes = line[0] == ':' ? RecordBytes(line) : std::nullopt;
    std::uint8_t sum = 0;
    for (std::uint8_t byte : bytes.value_or(std::vector<std::uint8_t>{})) sum = static_cast<std::uint8_t>(sum + byte);
    if (!bytes || bytes->size() < 5 || bytes->size() != 5u + (*bytes)[0] || sum != 0) {
      error = path + " line " + std::to_string(lineNumber) + ": not a valid Intel HEX record";
      return std::nullopt;
    }
    const std::uint8_t type = (*bytes)[3];
    const std::uint32_t offset = static_cast<std::uint32_t>((*bytes)[1]) << 8 | (*bytes)[2];
    const std::uint8_t* payload = bytes->data() + 4;
    if (type == 0x00) {
      for (std::size_t i = 0; i < (*bytes)[0]; ++i) data[base + offset + static_cast<std::uint32_t>(i)] = payload[i];
    } else if (type == 0x01) {
      break;
    } else if (type == 0x02 && (*bytes)[0] == 2) {
      base = (static_cast<std::uint32_t>(payload[0]) << 8 | payload[1]) << 4;
    } else if (type == 0x04 && (*bytes)[0] == 2) {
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
  const auto flush = [&] {
    if (!run.empty()) {
      file << Record(static_cast<std::uint16_t>(start), 0x00, run.data(), run.size());
      run.clear();
    }
  };
  for (const auto& [address, byte] : bytes) {
    if (address >= 0x10000) {
      break;
    }
    if (!run.empty() && (address != start + run.size() || address % kRecordBytes == 0)) {
      flush();
    }
    if (run.empty()) {
      start = address;
    }
    run.push_back(byte);
  }
  flush();
  file << Record(0, 0x01, nullptr, 0);
  return file.good();
}

}  // namespace simuno
