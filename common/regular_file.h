// Reads a whole input file that the user named, refusing what is not a plain file (a FIFO or a
// device would block or never end) and what is larger than the caller can sensibly take.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace qf {

// The file's bytes into `content`; on failure the reason for the user (e.g. "No such file or
// directory", "not a regular file", "larger than 1048576 bytes") and `content` is left empty.
std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& content);

}  // namespace qf
