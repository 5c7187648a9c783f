// A firmware image written into a private temporary folder, for a tool that takes a file.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "common/scoped_working_directory.h"
#include "common/temp_folder.h"
#include "frontend/core/platform.h"

namespace qf {

// /tmp/quillforge-XXXXXX/quillforge.hex; the folder is the working directory while the object
// lives, as the tool that gets the file may write beside it.
class FolderImageFile final : public TempImageFile {
 public:
  // Null, with the reason in error, when no folder could be made.
  static std::unique_ptr<FolderImageFile> Create(std::string& error);

  const std::string& Path() const override { return path_; }
  std::string Write(std::span<const std::string_view> records) override;

 private:
  explicit FolderImageFile(TempFolder folder);

  TempFolder folder_;  // made first, removed last
  std::string path_;
  ScopedWorkingDirectory inFolder_;
};

}  // namespace qf
