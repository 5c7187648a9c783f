/*
 * Tests a path for writing without changing it, and replaces a file's content with a text.
 */
#include "flasher/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/unique_fd.h"

namespace hexmulen {

int WriteTextFile(const std::string& path, const std::string& text) {
  qf::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd.Valid()) return errno;
  std::size_t done = 0;
  while (done < text.size()) {
    // write may take only part of the text, so each round goes on from done.
    const ssize_t put = ::write(fd.Get(), text.data() + done, text.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(put);
  }
  // close() is where some file systems report a failed write.
  return fd.Close() ? 0 : errno;
}

int CheckWritable(const std::string& path) {
  struct stat info{};
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return EISDIR;
    return ::access(path.c_str(), W_OK) == 0 ? 0 : errno;
  }
  if (errno != ENOENT) return errno;
  const auto slash = path.find_last_of('/');
  // "a/b.hex" is tested in "a", "/b.hex" in "/" and "b.hex" in "."; creating an entry needs both
  // write and search permission there.
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  return ::access(dir.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

}  // namespace hexmulen
