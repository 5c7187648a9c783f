// The shared pieces: descriptor owner, temporary folder, scoped working directory and the
// standard descriptors a program makes sure of at start.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "common/printable_text.h"
#include "common/scoped_working_directory.h"
#include "common/standard_fds.h"
#include "common/temp_folder.h"
#include "common/unique_fd.h"

namespace qf {
namespace {

// F_GETFD fails on a number that is not open. The kernel reuses freed numbers, so a check on a
// closed one holds only until the next open.
bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

std::string CurrentDirectory() {
  char cwd[PATH_MAX];
  return ::getcwd(cwd, sizeof cwd) ? cwd : "";
}

TEST(UniqueFd, ClosesOnceWhenMovedResetOrDestroyed) {
  int raw = ::open("/dev/null", O_RDONLY);
  {
    UniqueFd first{raw};
    UniqueFd second = std::move(first);
    EXPECT_FALSE(first.Valid());
    EXPECT_EQ(second.Get(), raw);
    EXPECT_TRUE(IsOpen(raw));
    // Opened while raw is still open, so it must get a different number; otherwise the check that
    // Reset closed raw could see this descriptor instead.
    const int other = ::open("/dev/null", O_RDONLY);
    second.Reset(other);
    EXPECT_FALSE(IsOpen(raw));
    // Carries the second number out of the block, to check that the destructor closed it.
    raw = other;
  }
  EXPECT_FALSE(IsOpen(raw));
  UniqueFd released{::open("/dev/null", O_RDONLY)};
  // Release gives up ownership, so the test has to close the number itself.
  const int kept = released.Release();
  EXPECT_TRUE(IsOpen(kept));
  ::close(kept);
}

TEST(TempFolder, IsPrivateAndRemovedWithItsContents) {
  std::string path;
  {
    TempFolder folder{"qftest"};
    ASSERT_TRUE(folder.Created());
    path = folder.Path();
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // The unnamed stream closes at the end of the statement. A file and a subfolder make the
    // folder non-empty, which a plain rmdir would refuse.
    std::ofstream{folder.File("inside.hex")} << ":00000001FF\n";
    ::mkdir(folder.File("sub").c_str(), 0700);
  }
  EXPECT_NE(::access(path.c_str(), F_OK), 0);
}

TEST(ScopedWorkingDirectory, GoesBackEvenWhenTheFolderCannotBeEntered) {
  const std::string start = CurrentDirectory();
  TempFolder folder{"qftest"};
  {
    ScopedWorkingDirectory inside{folder.Path()};
    EXPECT_TRUE(inside.Entered());
    EXPECT_EQ(CurrentDirectory(), folder.Path());
    {
      // A failed entry must leave the working directory where the outer object put it.
      ScopedWorkingDirectory nowhere{folder.File("missing")};
      EXPECT_FALSE(nowhere.Entered());
      EXPECT_EQ(CurrentDirectory(), folder.Path());
    }
    ::chdir("/");
  }
  // The process stood in "/" when the outer object was destroyed, so the way back has to come from
  // the remembered start.
  EXPECT_EQ(CurrentDirectory(), start);
}

// In a child, since it closes the test's own descriptors.
TEST(EnsureStandardDescriptors, ReopensClosedOnesOnDevNull) {
  for (int closed : {0, 1, 2}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(closed);
      // _exit skips the exit handlers and stdio buffers copied from the parent. Codes 3, 4 and 5
      // tell which step failed.
      if (!EnsureStandardDescriptors()) ::_exit(3);
      struct stat null {
      }, got{};
      ::stat("/dev/null", &null);
      // st_rdev identifies the device behind a node, so equal values mean the closed number is now
      // the null device.
      if (::fstat(closed, &got) != 0 || got.st_rdev != null.st_rdev) ::_exit(4);
      // The next open gets a number above the standard three.
      const int next = ::open("/dev/null", O_RDONLY);
      ::_exit(next > 2 ? 0 : 5);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "closed " << closed;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "closed " << closed;
  }
}

TEST(PrintableText, EscapesEverythingOutsidePrintableAscii) {
  // The text with a nul gives its length, 12, because a plain literal would end at the nul. Bytes
  // above 0x7F are escaped one by one, so a two-byte UTF-8 letter becomes two escapes.
  const std::pair<std::string, std::string> cases[] = {
      {"led.hex", "led.hex"},
      {"", ""},
      {"a\x1b[2Jb", "a\\x1B[2Jb"},
      {std::string("nul\0tab\tdel\x7f", 12), "nul\\x00tab\\x09del\\x7F"},
      {"M\xc3\xbcller", "M\\xC3\\xBCller"},
      {"line\r\n", "line\\x0D\\x0A"},
      {"a\\x41", "a\\\\x41"},  // a backslash in the text cannot pass for an escape
  };
  for (const auto& [raw, shown] : cases) EXPECT_EQ(PrintableText(raw), shown);
}

}  // namespace
}  // namespace qf
