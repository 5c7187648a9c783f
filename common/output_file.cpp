/*
 * Tells beforehand whether a path looks writable, and later writes the whole content to it. The
 * check creates and changes nothing, so conditions may differ by the time of the write, which
 * reports its own errors. Both return nothing on success and the system's error text otherwise.
 */
#include "common/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/unique_fd.h"

namespace qf {

std::optional<std::string> CheckOutputFile(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
    if (::access(path.c_str(), W_OK) != 0) return std::strerror(errno);
    return std::nullopt;
  }
  // Only a missing file leads on to the folder check; another stat error is itself the answer.
  if (errno != ENOENT) return std::strerror(errno);
  const auto slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : path.substr(0, slash);
  // Creating an entry takes both write and search permission on the folder.
  if (::access(dir.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
  return std::nullopt;
}

std::optional<std::string> WriteOutputFile(const std::string& path, const std::string& content) {
  qf::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666));
  if (!fd.Valid()) return std::strerror(errno);
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t put = ::write(fd.Get(), content.data() + done, content.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return std::strerror(errno);
    }
    // write() may take fewer bytes than offered; the loop sends the rest.
    done += static_cast<std::size_t>(put);
  }
  // close() is where some file systems report a failed write.
  if (!fd.Close()) return std::strerror(errno);
  return std::nullopt;
}

}  // namespace qf
