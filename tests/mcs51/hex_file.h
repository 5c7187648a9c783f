// Intel HEX files for the end-to-end tests: images to write, read-backs to compare.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mcs51_test {

// size bytes of varied content, the same for the same seed.
std::vector<std::uint8_t> makeImage(std::size_t size, unsigned seed);
// Writes 16-byte data records from address 0, then the end record.
bool writeHexFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
// The bytes of a file's data records (gaps FF), or nullopt if a record is malformed.
std::optional<std::vector<std::uint8_t>> readHexFile(const std::string& path);

}  // namespace mcs51_test
