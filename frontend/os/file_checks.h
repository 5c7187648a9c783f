// Questions about files that the jobs ask before a tool writes one.
#pragma once

#include <string>

namespace qf {

// True for a file this user may read and write: the file a read job would overwrite. A file
// that cannot be written counts as missing (the tool could not replace it either), and so does
// a directory. The file is not opened: opening a device or a pipe has effects of its own. An
// empty name is never a file.
bool FileExists(const std::string& fileName);

}  // namespace qf
