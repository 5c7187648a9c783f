// The bench's simulated time, published in a small file that tests map into memory, so their
// time-outs can count simulated time rather than wall time on a busy host.
//
// The file holds 8 bytes: the Uno's cycle count (16 MHz) as a native unsigned 64-bit
// integer, updated every simulated millisecond.
#pragma once

#include <cstdint>
#include <string>

namespace simuno {

class SimClockFile {
 public:
  // Creates (or truncates) the file; throws std::runtime_error when it cannot.
  explicit SimClockFile(const std::string& path);
  ~SimClockFile();
  SimClockFile(const SimClockFile&) = delete;
  SimClockFile& operator=(const SimClockFile&) = delete;

  void Publish(std::uint64_t cycle);

 private:
  std::uint64_t* cycle_ = nullptr;  // in the shared mapping
};

}  // namespace simuno
