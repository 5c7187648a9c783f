#include "frontend/os/file_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qf {

bool FileExists(const std::string& fileName) {
  if (fileName.empty()) return false;
  struct stat st {};
  if (::stat(fileName.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  // The effective ids decide, as they would for an open().
  return ::faccessat(AT_FDCWD, fileName.c_str(), R_OK | W_OK, AT_EACCESS) == 0;
}

}  // namespace qf
