// Intel HEX text for the images the tests write with avrdude and read back from it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qf::test {

// Data records of 16 bytes from address on, with extended linear address records where the
// image crosses 64 KiB boundaries, and the end record.
std::string ToIntelHex(std::uint32_t address, const std::vector<std::uint8_t>& data);

// Every data byte of a HEX text by address (record types 00, 01, 02 and 04); empty if a
// record is malformed or its checksum is wrong.
std::map<std::uint32_t, std::uint8_t> FromIntelHex(const std::string& text);

}  // namespace qf::test
