// Questions about files that the jobs ask before a tool writes one.
#pragma once

#include <string>

#include "frontend/core/platform.h"

namespace qf {

// True for a file this user may read and write: the file a read job would overwrite. A file
// that cannot be written counts as missing (the tool could not replace it either), and so does
// a directory. The file is not opened: opening a device or a pipe has effects of its own. An
// empty name is never a file.
bool IsOverwritable(const std::string& fileName);

// Whether a serial port's device file is there and open to this user, from its name and mode
// alone: opening it would pull the Arduino's reset line.
PortState CheckPort(const std::string& path);

}  // namespace qf
