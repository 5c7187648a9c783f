#include "frontend/core/hex_file_selection.h"

#include "frontend/core/text_helpers.h"

namespace qf {

void SelectHexFileInto(JobHost& host, std::string& fileName) {
  std::string chosen;
  // The file dialog starts in the directory of the current file, or where we are.
  host.System().InDirectory(DirectoryPart(fileName), [&] { chosen = host.SelectHexFile(); });
  if (chosen.size() > kMaxTextLength) {
    // The settings keep at most 255 characters; a cut path would name another file.
    host.ShowInfo(
        "The path of that file is longer\nthan 255 characters;\nplease move it to a shorter path.");
  } else if (!chosen.empty()) {
    fileName = std::move(chosen);
  }
}

bool MayReadInto(JobHost& host, const std::string& fileName) {
  if (fileName.empty()) return false;
  if (!host.System().IsOverwritable(fileName)) return true;
  return host.AskWarning(FileNameOnly(fileName) +
                         "\nalready exists. Do you want\nto overwrite it ?");
}

}  // namespace qf
