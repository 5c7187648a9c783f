#include "frontend/os/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/unique_fd.h"
#include "frontend/os/folders.h"

namespace qf {

namespace {

constexpr const char* kDirectorySuffix = "/.config/quillforge/";
constexpr const char* kFileName = "quillforge.conf";

// The two fatal texts are German, as users of the program know them; keep the wording.
FatalSettingsError DirectoryError(const SettingsPaths& paths) {
  return {2, "Unerwarteter Fehler: Kann Directory \"" + paths.Directory + "\" nicht erstellen ..."};
}

FatalSettingsError FileError(const SettingsPaths& paths) {
  return {1, "Unerwarteter Fehler: Kann Datei \"" + paths.File + "\" nicht schreiben ..."};
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Reads up to size bytes; returns how many arrived, or -1 on a read error.
ssize_t ReadUpTo(int fd, std::uint8_t* data, std::size_t size) {
  std::size_t total = 0;
  while (total < size) {
    const ssize_t n = ::read(fd, data + total, size - total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    total += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(total);
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Overwrites the file from its start and cuts it to one record. A record is always the same
// size, so an old file is never left empty on the way.
bool RewriteInPlace(const std::string& file, const ConfigBytes& bytes, mode_t mode) {
  UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, mode));
  return fd.Valid() && WriteAll(fd.Get(), bytes.data(), bytes.size()) &&
         ::ftruncate(fd.Get(), static_cast<off_t>(bytes.size())) == 0 && ::fsync(fd.Get()) == 0 &&
         fd.Close();
}

// Writes the record beside the file and renames it over the file, so that a crash or a full
// disk leaves either the old or the new record, never a half-written one. Where no file can be
// made beside it (a folder the user may not write), the file itself is rewritten. An existing
// file the user may not write is still refused, as a plain rewrite would be.
bool WriteRecordFile(const std::string& file, const ConfigBytes& bytes) {
  mode_t mode = NewFileMode();
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return false;  // a FIFO or a device is never written
    UniqueFd probe(::open(file.c_str(), O_WRONLY | O_CLOEXEC));
    if (!probe.Valid()) return false;
    mode = st.st_mode & 07777;
  }
  std::string temp = file + ".XXXXXX";
  UniqueFd fd(::mkstemp(temp.data()));
  if (!fd.Valid()) return RewriteInPlace(file, bytes, mode);
  const bool ok = ::fchmod(fd.Get(), mode) == 0 && WriteAll(fd.Get(), bytes.data(), bytes.size()) &&
                  ::fsync(fd.Get()) == 0 && fd.Close() && ::rename(temp.c_str(), file.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

// A fresh account often has no ~/.config yet; it is made (private, as other programs make it)
// so the first start does not fail. The home folder itself is never made.
bool MakeSettingsDirectory(const std::string& directory) {
  if (::mkdir(directory.c_str(), 0777) == 0) return true;
  if (errno != ENOENT) return false;
  std::string parent = directory;
  while (!parent.empty() && parent.back() == '/') parent.pop_back();
  const std::size_t slash = parent.rfind('/');
  if (slash == std::string::npos || slash == 0) return false;
  parent.resize(slash);
  if (::mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return ::mkdir(directory.c_str(), 0777) == 0;
}

}  // namespace

SettingsPaths SettingsPathsFromEnvironment() {
  std::string home = HomeFolder();
  if (home.empty()) home = "~";
  SettingsPaths paths;
  paths.Directory = home + kDirectorySuffix;
  paths.File = paths.Directory + kFileName;
  return paths;
}

LoadResult LoadSettings(Settings& settings, const SettingsPaths& paths) {
  LoadResult result;
  // Not blocking: a FIFO in the file's place would hang the start in open() or read(); only a
  // regular file is taken.
  if (UniqueFd fd(::open(paths.File.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)); fd.Valid()) {
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
      result.Fatal = FileError(paths);
      return result;
    }
    ::fcntl(fd.Get(), F_SETFL, ::fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK);
    ConfigBytes bytes{};
    const ssize_t got = ReadUpTo(fd.Get(), bytes.data(), bytes.size());
    if (got == static_cast<ssize_t>(bytes.size())) {
      settings.Record = DecodeConfigRecord(bytes);
      result.Notes = RepairDeviceIndices(settings.Record);
      for (std::string& note : RepairPortAndClock(settings.Record)) {
        result.Notes.push_back(std::move(note));
      }
      ApplyPortAndClock(settings);
      // Nothing is written before the end, so a file that cannot be written is no reason not
      // to start; the user hears now that changes will be lost, and the error comes at the end.
      if (UniqueFd probe(::open(paths.File.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
          !probe.Valid()) {
        result.Notes.push_back("Settings file cannot be written, changes will not be kept: " +
                               paths.File);
      }
      return result;
    }
    // Too short to hold a record: keep the user's bytes aside and start from the defaults.
    fd.Close();
    const std::string kept = paths.File + ".bad";
    if (::rename(paths.File.c_str(), kept.c_str()) == 0) {
      result.Notes.push_back("Damaged settings file (" + std::to_string(got < 0 ? 0 : got) +
                             " of 1328 bytes) kept as " + kept + "; defaults are used");
    } else {
      result.Notes.push_back("Damaged settings file could not be kept aside; defaults are used: " +
                             paths.File);
    }
  }

  struct stat st {};
  if (::stat(paths.Directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    if (!MakeSettingsDirectory(paths.Directory)) {
      result.Fatal = DirectoryError(paths);
      return result;
    }
  }
  if (!WriteRecordFile(paths.File, EncodeConfigRecord(settings.Record))) {
    result.Fatal = FileError(paths);
  }
  return result;
}

std::optional<FatalSettingsError> SaveSettings(const Settings& settings,
                                               const SettingsPaths& paths) {
  if (!WriteRecordFile(paths.File, EncodeConfigRecord(settings.Record))) return FileError(paths);
  return std::nullopt;
}

void PrintFatalSettingsError(const FatalSettingsError& error) {
  std::printf("\n%s\n\n", error.Message.c_str());
  std::fflush(stdout);
}

}  // namespace qf
