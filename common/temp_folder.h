// A private folder under /tmp (mode 0700, made by mkdtemp), removed with everything in it at
// the end of its scope. A fixed name in /tmp itself could be a link another user placed there.
#pragma once

#include <string>

namespace qf {

class TempFolder {
 public:
  // `prefix` names the folder, e.g. "quillforge" gives /tmp/quillforge-XXXXXX.
  explicit TempFolder(const std::string& prefix);
  ~TempFolder();
  TempFolder(TempFolder&& other) noexcept;
  TempFolder& operator=(TempFolder&&) = delete;
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  bool Created() const { return !path_.empty(); }
  const std::string& Path() const { return path_; }
  // `name` inside the folder.
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;  // empty when mkdtemp failed
};

}  // namespace qf
