#include "hex_file_selection.h"

#include <unistd.h>

#include <climits>

#include "shell/text_helpers.h"
#include "shell/tool_job.h"

namespace qf {

void SelectHexFileInto(JobHost& host, std::string& fileName) {
  char cwd[PATH_MAX];
  const bool haveCwd = ::getcwd(cwd, sizeof cwd) != nullptr;
  if (const std::string dir = DirectoryPart(fileName); !dir.empty()) {
    if (::chdir(dir.c_str()) != 0) {
      // A directory that is gone: the file dialog starts where we are.
    }
  }
  std::string chosen = host.SelectHexFile();
  if (chosen.size() > kMaxTextLength) {
    // The settings keep at most 255 characters; a cut path would name another file.
    host.ShowInfo("The path of that file is longer\nthan 255 characters;\nplease move it to a shorter path.");
  } else if (!chosen.empty()) {
    fileName = std::move(chosen);
  }
  if (haveCwd && ::chdir(cwd) != 0) {
    // Nothing to go back to.
  }
}

bool MayReadInto(JobHost& host, const std::string& fileName) {
  if (fileName.empty()) return false;
  if (!FileExists(fileName)) return true;
  return host.AskWarning(FileNameOnly(fileName) + "\nalready exists. Do you want\nto overwrite it ?");
}

}  // namespace qf
