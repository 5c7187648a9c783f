// Intel HEX files: the Uno's flash, read for --fw and the boot loader and written by --dump as
// uno-flash.hex, which --fw loads again; and a PIC model's memories as a PIC hex file lays
// them out.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace simuno {

// Every data byte of the file by address (record types 00 to 05; start addresses are
// ignored); nullopt with a message in error when the file cannot be read, a record is
// malformed or its checksum is wrong.
std::optional<std::map<std::uint32_t, std::uint8_t>> ReadIntelHex(const std::string& path,
                                                                  std::string& error);

// Data records of 16 bytes, leaving out lines that are all FF (erased flash), and the end
// record; false on an I/O error. Only the first 64 KiB are written.
bool WriteIntelHex(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Every byte given, erased or not, in records of up to 16 bytes that start on 16-byte
// boundaries or after a gap, and the end record; false on an I/O error. Only the first
// 64 KiB are written.
bool WriteIntelHex(const std::string& path, const std::map<std::uint32_t, std::uint8_t>& bytes);

}  // namespace simuno
