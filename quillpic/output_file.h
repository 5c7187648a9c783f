// The output HEX file: checked before the programmer is touched, written only once the whole
// chip has been read, so that a failed read leaves an existing file as it was.
#pragma once

#include <optional>
#include <string>

namespace quillpic {

// Why a file could not be created or replaced at `path`; nothing when it looks possible.
std::optional<std::string> CheckOutputFile(const std::string& path);

// Creates or replaces the file with `content`; the reason on failure.
std::optional<std::string> WriteOutputFile(const std::string& path, const std::string& content);

}  // namespace quillpic
