/*
 * Makes a temporary folder and writes the image records into one file there, reporting failures as
 * text.
 */
#include "frontend/os/temp_image_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qf {

std::unique_ptr<FolderImageFile> FolderImageFile::Create(std::string& error) {
  TempFolder folder("quillforge");
  if (!folder.Created()) {
    error = std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<FolderImageFile>(new FolderImageFile(std::move(folder)));
}

// The later members read folder_, as the parameter is already moved from.
FolderImageFile::FolderImageFile(TempFolder folder)
    : folder_(std::move(folder)),
      path_(folder_.File("quillforge.hex")),
      inFolder_(folder_.Path()) {}

std::string FolderImageFile::Write(std::span<const std::string_view> records) {
  // Mode x refuses an existing file, so a second Write fails while the first file is there.
  std::FILE* f = std::fopen(path_.c_str(), "wx");
  if (f == nullptr) return std::strerror(errno);
  bool ok = true;
  for (std::string_view record : records) {
    ok = ok && std::fwrite(record.data(), 1, record.size(), f) == record.size() &&
         std::fputc('\n', f) != EOF;
  }
  const int writeErrno = errno;
  // fclose comes first so it runs even after a failed write; its own flush may fail too.
  ok = (std::fclose(f) == 0) && ok;
  return ok ? std::string() : std::strerror(writeErrno ? writeErrno : errno);
}

}  // namespace qf
