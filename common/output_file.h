// The file a tool's read of a chip goes to: checked before the programmer is touched, written
// only once the whole chip has been read, so that a failed read leaves an existing file as it
// was. Failures come back as the system's reason, for the user.
#pragma once

#include <optional>
#include <string>

namespace qf {

// Why a file could not be created or replaced at `path`; nothing when it looks possible.
std::optional<std::string> CheckOutputFile(const std::string& path);

// Creates or replaces the file with `content`; the reason on failure.
std::optional<std::string> WriteOutputFile(const std::string& path, const std::string& content);

}  // namespace qf
