#include "text_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "unique_fd.hpp"

namespace hexmulen {

std::optional<ReadProblem> ReadRegularFile(const std::string& path, std::size_t maxBytes,
                                           std::string& text) {
  using Kind = ReadProblem::Kind;
  // O_NONBLOCK: opening a FIFO would otherwise wait for a writer before the check below.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.Valid()) return ReadProblem{Kind::kCannotOpen, errno};
  struct stat info{};
  if (::fstat(fd.Get(), &info) != 0) return ReadProblem{Kind::kCannotRead, errno};
  if (!S_ISREG(info.st_mode)) return ReadProblem{Kind::kNotRegular};
  if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) return ReadProblem{Kind::kTooLarge};
  text.clear();
  char chunk[8192];
  while (true) {
    const ssize_t got = ::read(fd.Get(), chunk, sizeof chunk);
    if (got == 0) return std::nullopt;
    if (got < 0) {
      if (errno == EINTR) continue;
      return ReadProblem{Kind::kCannotRead, errno};
    }
    // Files under /proc, for one, claim a size of 0 whatever they hold.
    if (text.size() + static_cast<std::size_t>(got) > maxBytes) return ReadProblem{Kind::kTooLarge};
    text.append(chunk, static_cast<std::size_t>(got));
  }
}

int WriteTextFile(const std::string& path, const std::string& text) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd.Valid()) return errno;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t put = ::write(fd.Get(), text.data() + done, text.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(put);
  }
  // close() is where some file systems report a failed write.
  return ::close(fd.Release()) == 0 ? 0 : errno;
}

int CheckWritable(const std::string& path) {
  struct stat info{};
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return EISDIR;
    return ::access(path.c_str(), W_OK) == 0 ? 0 : errno;
  }
  if (errno != ENOENT) return errno;
  const auto slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  return ::access(dir.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

}  // namespace hexmulen
