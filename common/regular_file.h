// Reads a whole input file that the user named, refusing what is not a plain file (a FIFO or a
// device would block or never end) and what is larger than the caller can sensibly take.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>

namespace qf {

// What kept a file from being read, for a program that answers each differently.
enum class FileProblemKind { kCannotOpen, kNotRegular, kTooLarge, kCannotRead };

// Why a file was not read: the kind, and the reason in words for the user (e.g. "No such file
// or directory", "not a regular file", "larger than 1048576 bytes").
struct FileProblem {
  FileProblemKind Kind;
  std::string Reason;
};

// Writes the reason.
std::ostream& operator<<(std::ostream& out, const FileProblem& problem);

// The file's bytes into `content`; on failure why, and `content` is left empty. Reading stops
// at maxBytes however large the file claims or turns out to be.
std::optional<FileProblem> ReadRegularFile(const std::string& path, std::size_t maxBytes,
                                           std::string& content);

}  // namespace qf
