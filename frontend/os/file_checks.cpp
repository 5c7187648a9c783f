#include "frontend/os/file_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qf {

bool IsOverwritable(const std::string& fileName) {
  if (fileName.empty()) return false;
  struct stat st {};
  if (::stat(fileName.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  // The effective ids decide, as they would for an open().
  return ::faccessat(AT_FDCWD, fileName.c_str(), R_OK | W_OK, AT_EACCESS) == 0;
}

PortState CheckPort(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // A folder on the way that may not be searched hides the file: that is permission too.
    return errno == EACCES ? PortState::NoPermission : PortState::Missing;
  }
  if (::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) != 0 && errno == EACCES) {
    return PortState::NoPermission;
  }
  return PortState::Present;
}

}  // namespace qf
