// STK500v2 frames as bytes, for the tests that talk to the firmware on the bench's port
// directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qf::test {

using Bytes = std::vector<std::uint8_t>;

// 1B, sequence, size, 0E, body, checksum (XOR of all before it, spoilt by checksumError).
inline Bytes Frame(std::uint8_t sequence, const Bytes& body, std::uint8_t checksumError = 0) {
  Bytes bytes;
  bytes.reserve(body.size() + 6);
  bytes = {0x1B, sequence, static_cast<std::uint8_t>(body.size() >> 8),
           static_cast<std::uint8_t>(body.size()), 0x0E};
  bytes.insert(bytes.end(), body.begin(), body.end());
  std::uint8_t sum = 0;
  for (std::uint8_t byte : bytes) sum ^= byte;
  bytes.push_back(sum ^ checksumError);
  return bytes;
}

inline std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

inline Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace qf::test
