/*
 * Moves whole files between disk and a string in binary mode, so no byte is translated; a failed
 * open throws nothing.
 */
#include "tests/support/files.h"

#include <fstream>
#include <sstream>

namespace qf::test {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

}  // namespace qf::test
