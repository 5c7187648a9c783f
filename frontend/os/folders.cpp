/*
 * Each function asks the system afresh and keeps nothing between calls. Failure shows in the
 * result, as nullopt, false or a fallback path, so callers need not look at errno.
 */
#include "frontend/os/folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace qf {

namespace {

struct FolderCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

std::optional<std::vector<FolderEntry>> ReadFolder(const std::string& path) {
  std::unique_ptr<DIR, FolderCloser> dir(::opendir(path.c_str()));
  if (!dir) return std::nullopt;
  std::vector<FolderEntry> entries;
  while (const dirent* d = ::readdir(dir.get())) {
    const std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    bool isFolder = d->d_type == DT_DIR;
    // Some file systems report no type, and a link reports itself, so these two need a stat. With
    // flags 0 it follows the link; a dangling one fails and counts as no folder.
    if (d->d_type == DT_LNK || d->d_type == DT_UNKNOWN) {
      struct stat st {};
      isFolder = ::fstatat(::dirfd(dir.get()), d->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
    entries.push_back({name, isFolder});
  }
  return entries;
}

bool IsReadableFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         ::faccessat(AT_FDCWD, path.c_str(), R_OK | X_OK, AT_EACCESS) == 0;
}

std::string CurrentFolder() {
  // With a null buffer getcwd allocates the string itself, so free must release it.
  std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
  return cwd ? std::string(cwd.get()) : std::string("/");
}

std::string HomeFolder() {
  if (const char* env = std::getenv("HOME"); env != nullptr && *env != '\0') return env;
  if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
    return pw->pw_dir;
  }
  return {};
}

}  // namespace qf
