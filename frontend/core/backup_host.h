// What backup, restore and compare need beyond a job's host: files and folders (with their
// SHA-256), a private scratch folder for reads that are compared, the time, and text answers
// from the user. The os library has the real files; the ui the questions.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qf {

// A private folder that goes away, with what it holds, when the object does.
class ScratchFolder {
 public:
  virtual ~ScratchFolder() = default;
  virtual const std::string& Path() const = 0;
};

class BackupFiles {
 public:
  virtual ~BackupFiles() = default;
  // A file or folder of that name is there.
  virtual bool Exists(const std::string& path) = 0;
  // Makes a new folder (its parent must exist); empty when it worked, else the reason.
  virtual std::string MakeFolder(const std::string& path) = 0;
  // Removes a folder if it is empty; true when it is gone.
  virtual bool RemoveEmptyFolder(const std::string& path) = 0;
  // A regular file's bytes (a few MiB at most); nullopt when it cannot be read.
  virtual std::optional<std::string> Read(const std::string& path) = 0;
  // Writes a new file whole; empty when it worked, else the reason.
  virtual std::string Write(const std::string& path, std::string_view bytes) = 0;
  // 64 lower-case hexadecimal digits; nullopt when the file cannot be read.
  virtual std::optional<std::string> Sha256(const std::string& path) = 0;
  // Null, with the reason in error, when none could be made.
  virtual std::unique_ptr<ScratchFolder> MakeScratch(std::string& error) = 0;
  // "2027-01-02T08:36:00Z".
  virtual std::string NowUtc() = 0;
};

class BackupPrompts {
 public:
  virtual ~BackupPrompts() = default;
  // A question with an input line holding initial; nullopt when cancelled (Esc).
  virtual std::optional<std::string> AskText(const std::string& title, const std::string& text,
                                             const std::string& initial) = 0;
};

}  // namespace qf
