#include "common/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/unique_fd.h"

namespace qf {

std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& content) {
  content.clear();
  // O_NONBLOCK so that naming a FIFO does not hang before fstat can refuse it.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.Valid()) return std::strerror(errno);
  struct stat info{};
  if (::fstat(fd.Get(), &info) != 0) return std::strerror(errno);
  if (S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  const std::string tooLarge = "larger than " + std::to_string(maxBytes) + " bytes";
  if (static_cast<unsigned long long>(info.st_size) > maxBytes) return tooLarge;
  std::string text;
  char chunk[8192];
  while (true) {
    const ssize_t got = ::read(fd.Get(), chunk, sizeof chunk);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::strerror(errno);
    }
    text.append(chunk, static_cast<std::size_t>(got));
    // The file may grow while we read it.
    if (text.size() > maxBytes) return tooLarge;
  }
  content = std::move(text);
  return std::nullopt;
}

}  // namespace qf
