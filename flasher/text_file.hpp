// Whole-file reads and writes with the system's error number, so that the
// user can be told why a file could not be used.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace hexmulen {

// Why a file could not be read whole.
struct ReadProblem {
  enum class Kind { kCannotOpen, kNotRegular, kTooLarge, kCannotRead };
  Kind kind;
  int error = 0;  // errno for kCannotOpen and kCannotRead
};

// Reads a regular file of at most maxBytes into text. Anything else (a FIFO, a device, a
// directory) is refused without waiting for it or reading from it, and reading stops at
// maxBytes however large the file claims or turns out to be.
std::optional<ReadProblem> ReadRegularFile(const std::string& path, std::size_t maxBytes,
                                           std::string& text);

// Creates or overwrites the file with the text; returns 0 or the errno.
int WriteTextFile(const std::string& path, const std::string& text);

// Whether a file could be created or overwritten there; returns 0 or errno.
int CheckWritable(const std::string& path);

}  // namespace hexmulen
