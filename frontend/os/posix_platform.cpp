/*
 * Hands each job call to a free function or helper class; a run with a keyboard also gets stop
 * handling and drops leftover typing.
 */
#include "frontend/os/posix_platform.h"

#include <termios.h>
#include <unistd.h>

#include "common/scoped_working_directory.h"
#include "frontend/os/end_signals.h"
#include "frontend/os/file_checks.h"
#include "frontend/os/process_runner.h"
#include "frontend/os/temp_image_file.h"

namespace qf {

RunResult PosixPlatform::Run(const std::vector<std::string>& words, OutputMode mode,
                             const OutputSink& onOutput) {
  if (!keyboard_) return RunProcess(words, mode, onOutput);
  StopControl stop;
  stop.KeyboardFd = STDIN_FILENO;
  stop.EndRequested = EndRequestedFlag();
  stop.OnStop = onStop_;
  // RunProcess stops reading keys once the tool has ended, so the flush drops those typed after
  // that.
  RunResult result = RunProcess(words, mode, onOutput, stop);
  ::tcflush(STDIN_FILENO, TCIFLUSH);
  return result;
}

bool PosixPlatform::IsOverwritable(const std::string& fileName) {
  // Without qf:: the name would find this member and call itself forever.
  return qf::IsOverwritable(fileName);
}

PortState PosixPlatform::CheckPort(const std::string& path) { return qf::CheckPort(path); }

void PosixPlatform::InDirectory(const std::string& dir, const std::function<void()>& body) {
  // Named, so it lives until body returns or throws.
  ScopedWorkingDirectory inDir(dir);
  body();
}

std::unique_ptr<TempImageFile> PosixPlatform::CreateTempImageFile(std::string& error) {
  return FolderImageFile::Create(error);
}

}  // namespace qf
