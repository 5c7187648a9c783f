#include "frontend/os/file_checks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/temp_folder.h"

namespace qf {
namespace {

// A read job asks before it overwrites a file only when it could overwrite that file.
TEST(IsOverwritable, ReadableAndWritableFilesOnly) {
  TempFolder folder("qf-file-checks");
  ASSERT_TRUE(folder.Created());
  const std::string plain = folder.File("plain.hex");
  const std::string readOnly = folder.File("read-only.hex");
  const std::string fifo = folder.File("fifo");
  std::ofstream(plain) << ":00000001FF\n";
  std::ofstream(readOnly) << ":00000001FF\n";
  ::chmod(readOnly.c_str(), 0444);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const bool root = ::geteuid() == 0;  // root may write any file

  const struct {
    std::string Name;
    bool Overwritable;
  } cases[] = {
      {"", false},
      {folder.File("missing.hex"), false},
      {plain, true},
      {readOnly, root},
      {folder.Path(), false},  // a directory
      {fifo, true},            // not opened, so nothing waits for a writer
  };
  for (const auto& c : cases) EXPECT_EQ(IsOverwritable(c.Name), c.Overwritable) << c.Name;
}

// The device file alone decides; it is never opened.
TEST(CheckPort, MissingOrThere) {
  EXPECT_EQ(CheckPort("/dev/null"), PortState::Present);
  EXPECT_EQ(CheckPort("/dev/quillforge-no-such-port"), PortState::Missing);
  EXPECT_EQ(CheckPort(""), PortState::Missing);
  // Closed to this user: the front end's end-to-end test runs as an unprivileged user for it.
}

}  // namespace
}  // namespace qf
