/*
 * Opens a path, checks through the open descriptor what it is, and reads it in chunks into a local
 * string. The caller's content is cleared first and filled only at the very end, so a failure at
 * any step leaves it empty. The size limit is applied to the reported size and again to the bytes
 * that arrive.
 */
#include "common/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>

#include "common/unique_fd.h"

namespace qf {
namespace {

FileProblem SystemProblem(FileProblemKind kind, int error) { return {kind, std::strerror(error)}; }

}  // namespace

std::ostream& operator<<(std::ostream& out, const FileProblem& problem) {
  return out << problem.Reason;
}

std::optional<FileProblem> ReadRegularFile(const std::string& path, std::size_t maxBytes,
                                           std::string& content) {
  using Kind = FileProblemKind;
  content.clear();
  // O_NONBLOCK so that naming a FIFO does not hang before fstat can refuse it.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.Valid()) return SystemProblem(Kind::kCannotOpen, errno);
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0) return SystemProblem(Kind::kCannotRead, errno);
  // A folder can be opened read-only without an error, so it has to be refused here.
  if (S_ISDIR(info.st_mode)) return FileProblem{Kind::kNotRegular, std::strerror(EISDIR)};
  if (!S_ISREG(info.st_mode)) return FileProblem{Kind::kNotRegular, "not a regular file"};
  const FileProblem tooLarge{Kind::kTooLarge, "larger than " + std::to_string(maxBytes) + " bytes"};
  // A file of exactly maxBytes still passes.
  if (static_cast<unsigned long long>(info.st_size) > maxBytes) return tooLarge;
  std::string text;
  char chunk[8192];
  while (true) {
    const ssize_t got = ::read(fd.Get(), chunk, sizeof chunk);
    if (got == 0) break;
    if (got < 0) {
      // A signal came before any byte was read, so nothing is lost by trying again.
      if (errno == EINTR) continue;
      return SystemProblem(Kind::kCannotRead, errno);
    }
    // The file may grow while we read it, and files under /proc claim a size of 0.
    if (text.size() + static_cast<std::size_t>(got) > maxBytes) return tooLarge;
    text.append(chunk, static_cast<std::size_t>(got));
  }
  content = std::move(text);
  return std::nullopt;
}

}  // namespace qf
