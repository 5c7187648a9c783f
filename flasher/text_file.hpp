// Whole-file reads and writes with the system's error number, so that the
// user can be told why a file could not be used.
#pragma once

#include <string>

namespace hexmulen {

// Reads the file into text; returns 0 or the errno of the failure.
int ReadTextFile(const std::string& path, std::string& text);

// Creates or overwrites the file with the text; returns 0 or the errno.
int WriteTextFile(const std::string& path, const std::string& text);

// Whether a file could be created or overwritten there; returns 0 or errno.
int CheckWritable(const std::string& path);

}  // namespace hexmulen
