/*
 * Gives the backup code its access to the real file system, the clock and SHA-256. Failures come
 * back as values: an error text that is empty on success, an empty optional, false or a null
 * pointer. Reading and hashing share one path, so the same size limit holds for both.
 */
#include "frontend/os/backup_files.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <span>

#include "common/hex_digits.h"
#include "common/regular_file.h"
#include "common/temp_folder.h"
#include "common/unique_fd.h"

namespace qf {

namespace {

// Backups hold chips of at most a few hundred KiB.
constexpr std::size_t kMaxBackupFile = 8u << 20;

class PosixScratch final : public ScratchFolder {
 public:
  PosixScratch() : folder_("quillforge-compare") {}
  bool Created() const { return folder_.Created(); }
  const std::string& Path() const override { return folder_.Path(); }

 private:
  TempFolder folder_;
};

}  // namespace

std::string Sha256Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
    return {};
  std::string text;
  AppendLowerHexBytes(text, std::span<const unsigned char>(digest, length));
  return text;
}

std::string UtcTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::gmtime_r(&now, &tm);
  // The text takes 20 characters and the closing null for a four-digit year, so it fits.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

bool PosixBackupFiles::Exists(const std::string& path) {
  struct stat st {};
  // lstat does not follow links, so a link whose target is gone still counts as existing. Write
  // would refuse that name too.
  return ::lstat(path.c_str(), &st) == 0;
}

std::string PosixBackupFiles::MakeFolder(const std::string& path) {
  // Makes the last folder only: a missing parent is an error, and so is a folder that is already
  // there.
  if (::mkdir(path.c_str(), 0777) == 0) return {};
  return std::strerror(errno);
}

bool PosixBackupFiles::RemoveEmptyFolder(const std::string& path) {
  return ::rmdir(path.c_str()) == 0;
}

std::optional<std::string> PosixBackupFiles::Read(const std::string& path) {
  std::string content;
  // ReadRegularFile gives a true value on failure, so the test is not inverted.
  if (ReadRegularFile(path, kMaxBackupFile, content)) return std::nullopt;
  return content;
}

std::string PosixBackupFiles::Write(const std::string& path, std::string_view bytes) {
  // O_EXCL makes the call fail if the name is taken, so an earlier backup is never overwritten.
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!fd) return std::strerror(errno);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd.Get(), bytes.data() + done, bytes.size() - done);
    // A signal before any byte was written is no failure; a short write goes on from done.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::strerror(errno);
    done += static_cast<std::size_t>(n);
  }
  // Some write errors show only when the data goes to the disk, so success is reported after this.
  if (::fsync(fd.Get()) != 0) return std::strerror(errno);
  return {};
}

std::optional<std::string> PosixBackupFiles::Sha256(const std::string& path) {
  const auto content = Read(path);
  if (!content) return std::nullopt;
  return Sha256Hex(*content);
}

std::unique_ptr<ScratchFolder> PosixBackupFiles::MakeScratch(std::string& error) {
  auto scratch = std::make_unique<PosixScratch>();
  if (!scratch->Created()) {
    error = std::string("cannot make a temporary folder: ") + std::strerror(errno);
    return nullptr;
  }
  return scratch;
}

std::string PosixBackupFiles::NowUtc() { return UtcTimeText(); }

}  // namespace qf
