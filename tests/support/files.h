// Whole files read and written by tests.
#pragma once

#include <string>

namespace qf::test {

// The file's bytes; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// Replaces the file's bytes with content.
void WriteFile(const std::string& path, const std::string& content);

}  // namespace qf::test
