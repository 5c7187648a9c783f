// The file a read of the chip goes to, with the system's error number, so that
// the user can be told why it could not be written.
#pragma once

#include <string>

namespace hexmulen {

// Creates or overwrites the file with the text; returns 0 or the errno.
int WriteTextFile(const std::string& path, const std::string& text);

// Whether a file could be created or overwritten there; returns 0 or errno.
int CheckWritable(const std::string& path);

}  // namespace hexmulen
