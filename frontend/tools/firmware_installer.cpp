#include "firmware_installer.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "avrdude_commands.h"
#include "shell/run_and_capture.h"

namespace qf {

namespace {

const char* InstallLine(FirmwareKind kind) {
  switch (kind) {
    case FirmwareKind::Stk: return "Installing new firmware: quillforge as a AVR STK500v2 programmer";
    case FirmwareKind::Mcs: return "Installing new firmware: quillforge as a MCS51 programmer";
    case FirmwareKind::Pic: return "Installing new firmware: quillforge as a PIC16F programmer";
  }
  return "";
}

// The image goes into a folder of our own under /tmp: a fixed name in /tmp itself could be a
// link another user placed there, and writing through it would overwrite that link's target.
class TempImageFile {
 public:
  TempImageFile() {
    char pattern[] = "/tmp/quillforge-XXXXXX";
    if (::mkdtemp(pattern) != nullptr) {
      dir_ = pattern;
      path_ = dir_ + "/quillforge.hex";
    }
  }
  ~TempImageFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
    if (!dir_.empty()) ::rmdir(dir_.c_str());
  }
  TempImageFile(const TempImageFile&) = delete;
  TempImageFile& operator=(const TempImageFile&) = delete;

  bool Created() const { return !dir_.empty(); }
  const std::string& Dir() const { return dir_; }
  const std::string& Path() const { return path_; }

  // Each record followed by one line feed; an empty text when it worked, else the reason.
  std::string Write(std::span<const std::string_view> records) const {
    std::FILE* f = std::fopen(path_.c_str(), "wx");
    if (f == nullptr) return std::strerror(errno);
    bool ok = true;
    for (std::string_view record : records) {
      ok = ok && std::fwrite(record.data(), 1, record.size(), f) == record.size() &&
           std::fputc('\n', f) != EOF;
    }
    const int writeErrno = errno;
    ok = (std::fclose(f) == 0) && ok;
    return ok ? std::string() : std::strerror(writeErrno ? writeErrno : errno);
  }

 private:
  std::string dir_;
  std::string path_;
};

}  // namespace

void InstallFirmware(JobHost& host, FirmwareKind kind) {
  if (!host.AskWarning("Remove Jumper JP3 to\nenable writing new firmware")) return;
  AppState& state = host.State();
  if (!host.MessagesOpen()) host.ShowMessages();

  const auto image = FirmwareImage(kind);
  if (image.empty()) {
    state.Log.AddMessage(std::string(InstallLine(kind)) + ": this build holds no such firmware");
    host.ShowEndOfMessages();
    return;
  }
  TempImageFile file;
  if (!file.Created()) {
    state.Log.AddMessage(std::string("Error: cannot create a temporary folder in /tmp: ") +
                         std::strerror(errno));
    host.ShowEndOfMessages();
    return;
  }
  state.Log.AddMessage("Creating temorary file: " + file.Path());
  host.ShowTopOfMessages();

  char cwd[PATH_MAX];
  const bool haveCwd = ::getcwd(cwd, sizeof cwd) != nullptr;
  if (::chdir(file.Dir().c_str()) != 0) {
    // avrdude gets the full path all the same.
  }
  if (const std::string error = file.Write(image); !error.empty()) {
    state.Log.AddMessage("Error: cannot write " + file.Path() + ": " + error);
    host.ShowEndOfMessages();
  } else {
    ApplyPortAndClock(state.Current);
    const CommandLine command = FirmwareInstallCommand(state.Current.PortPath, file.Path());
    state.Log.AddMessage(InstallLine(kind));
    state.Log.AddMessage(command.Display());
    host.ShowEndOfMessages();
    RunAndCapture(command, state.Log, state.LastExitStatus);
    host.ShowEndOfMessages();
  }
  if (haveCwd && ::chdir(cwd) != 0) {
    // Nothing to go back to.
  }
}

}  // namespace qf
