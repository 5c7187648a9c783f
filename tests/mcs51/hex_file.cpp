/*
 * Makes repeatable test images, writes them as Intel HEX and reads such files back into a flat
 * byte vector. The writer and reader share the record layout of length, two address bytes, type,
 * data and checksum, so an image of up to 64 KiB written here reads back unchanged.
 */
#include "hex_file.h"

#include <cstdio>
#include <fstream>
#include <random>

namespace mcs51_test {

std::vector<std::uint8_t> makeImage(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes(size);
  for (std::uint8_t& byte : bytes) {
    byte = static_cast<std::uint8_t>(random());
  }
  return bytes;
}

bool writeHexFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream file(path);
  // The last record may be short: 40 bytes make records of 16, 16 and 8.
  for (std::size_t address = 0; address < bytes.size(); address += 16) {
    const std::size_t count = std::min<std::size_t>(16, bytes.size() - address);
    unsigned sum = static_cast<unsigned>(count + (address >> 8) + (address & 0xFF));
    char text[16];
    std::snprintf(text, sizeof text, ":%02zX%04zX00", count, address & 0xFFFF);
    file << text;
    for (std::size_t i = 0; i < count; ++i) {
      std::snprintf(text, sizeof text, "%02X", bytes[address + i]);
      file << text;
      sum += bytes[address + i];
    }
    // The checksum brings the record's sum to 0 modulo 256: a sum of 1A gives E6. The outer mask
    // turns 100 into 00 when the low byte is already 0.
    std::snprintf(text, sizeof text, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
    file << text;
  }
  file << ":00000001FF\n";
  return file.good();
}

std::optional<std::vector<std::uint8_t>> readHexFile(const std::string& path) {
  std::ifstream file(path);
  std::vector<std::uint8_t> bytes;
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    if (line.empty()) {
      continue;
    }
    // Eleven characters are the colon and five bytes, the least a record can have; the colon makes
    // every whole record odd in length.
    if (line[0] != ':' || line.size() < 11 || line.size() % 2 == 0) {
      return std::nullopt;
    }
    std::vector<std::uint8_t> record;
    for (std::size_t i = 1; i < line.size(); i += 2) {
      record.push_back(static_cast<std::uint8_t>(std::stoul(line.substr(i, 2), nullptr, 16)));
    }
    unsigned sum = 0;
    for (std::uint8_t byte : record) {
      sum += byte;
    }
    if ((sum & 0xFF) != 0 || record[0] + 5u != record.size()) {
      return std::nullopt;
    }
    if (record[3] == 0x01) {
      break;
    }
    if (record[3] != 0x00) {
      continue;
    }
    const std::size_t address = (record[1] << 8) | record[2];
    // Grows but never shrinks, so records may come in any order. A first record of 16 bytes at
    // 0020 gives 48 bytes, the first 32 of them FF.
    if (bytes.size() < address + record[0]) {
      bytes.resize(address + record[0], 0xFF);
    }
    std::copy(record.begin() + 4, record.end() - 1, bytes.begin() + static_cast<std::ptrdiff_t>(address));
  }
  return bytes;
}

}  // namespace mcs51_test
