// Changes the process's working directory for one scope and goes back at its end.
#pragma once

#include <string>

namespace qf {

class ScopedWorkingDirectory {
 public:
  // Enters `dir`; an empty `dir` or one that cannot be entered leaves the directory as it is
  // (see Entered()), and the end of the scope still goes back to where we were.
  explicit ScopedWorkingDirectory(const std::string& dir = {});
  ~ScopedWorkingDirectory();
  ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
  ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

  bool Entered() const { return entered_; }

 private:
  std::string saved_;  // empty when the current directory could not be read
  bool entered_ = false;
};

}  // namespace qf
