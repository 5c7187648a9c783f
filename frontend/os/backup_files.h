// The real files of a backup: folders, whole-file reads and writes, SHA-256 (OpenSSL), a
// private scratch folder and the time in UTC.
#pragma once

#include "frontend/core/backup_host.h"

namespace qf {

class PosixBackupFiles final : public BackupFiles {
 public:
  bool Exists(const std::string& path) override;
  std::string MakeFolder(const std::string& path) override;
  bool RemoveEmptyFolder(const std::string& path) override;
  std::optional<std::string> Read(const std::string& path) override;
  std::string Write(const std::string& path, std::string_view bytes) override;
  std::optional<std::string> Sha256(const std::string& path) override;
  std::unique_ptr<ScratchFolder> MakeScratch(std::string& error) override;
  std::string NowUtc() override;
};

// SHA-256 of bytes as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);

// "2027-01-02T08:36:00Z" for the current time.
std::string UtcTimeText();

}  // namespace qf
