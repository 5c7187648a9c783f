#include "scoped_working_directory.h"

#include <unistd.h>

#include <climits>

namespace qf {

ScopedWorkingDirectory::ScopedWorkingDirectory(const std::string& dir) {
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd) != nullptr) saved_ = cwd;
  entered_ = !dir.empty() && ::chdir(dir.c_str()) == 0;
}

ScopedWorkingDirectory::~ScopedWorkingDirectory() {
  // A folder that went away meanwhile leaves nothing to go back to; the result is only used
  // to know that.
  if (!saved_.empty() && ::chdir(saved_.c_str()) != 0) return;
}

}  // namespace qf
