// The bounded reader of input files: every refusal comes at once, none waits for a writer or
// reads more than the bound.
#include "common/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <functional>

#include "common/temp_folder.h"

namespace qf {
namespace {

using Kind = FileProblemKind;

struct ReadCase {
  const char* Name;
  // Called inside the loop with that case's own folder, so no case finds a file another one left.
  std::function<std::string(const TempFolder&)> MakePath;
  std::size_t MaxBytes;
  std::optional<Kind> Problem;  // nothing: read whole
};

// The unnamed stream is closed before the path is returned, so the whole text is in the file when
// the reader opens it.
std::string Written(const TempFolder& folder, const std::string& text) {
  std::ofstream(folder.File("file")) << text;
  return folder.File("file");
}

TEST(ReadRegularFile, RefusesWhatIsNoPlainFileOrTooLarge) {
  // The hex line is 12 bytes with its line feed: a bound of 12 reads it and 11 refuses it, so the
  // bound itself is still allowed.
  const ReadCase cases[] = {
      {"SmallFile", [](const auto& f) { return Written(f, ":00000001FF\n"); }, 12, std::nullopt},
      {"Missing", [](const auto& f) { return f.File("absent"); }, 100, Kind::kCannotOpen},
      {"Directory", [](const auto& f) { return f.Path(); }, 100, Kind::kNotRegular},
      {"FifoWithoutWriter",
       [](const auto& f) {
         ::mkfifo(f.File("fifo").c_str(), 0600);
         // No one opens the other end, so a plain blocking open for reading would hang the test
         // here.
         return f.File("fifo");
       },
       100, Kind::kNotRegular},
      {"EndlessDevice", [](const auto&) { return std::string("/dev/zero"); }, 100,
       Kind::kNotRegular},
      {"OneByteTooMany", [](const auto& f) { return Written(f, ":00000001FF\n"); }, 11,
       Kind::kTooLarge},
      {"SparseGibibyte",
       [](const auto& f) {
         const std::string path = Written(f, "");
         // Extends the empty file to 1 GiB without writing data, far over the 4 MiB bound.
         EXPECT_EQ(::truncate(path.c_str(), 1L << 30), 0);
         return path;
       },
       4u << 20, Kind::kTooLarge},
      // Claims a size of 0 and holds more.
      {"SizeNotKnownBeforehand", [](const auto&) { return std::string("/proc/self/maps"); }, 16,
       Kind::kTooLarge},
  };
  for (const ReadCase& c : cases) {
    TempFolder folder("regular-file-test");
    std::string text;
    const auto problem = ReadRegularFile(c.MakePath(folder), c.MaxBytes, text);
    // Reduces the result to its kind, so success and each refusal are compared in one step.
    EXPECT_EQ(problem ? std::optional(problem->Kind) : std::nullopt, c.Problem) << c.Name;
    if (!c.Problem) {
      EXPECT_EQ(text, ":00000001FF\n") << c.Name;
    } else if (problem) {
      EXPECT_FALSE(problem->Reason.empty()) << c.Name;
    }
    // Holds for refused files too: the text may never outgrow the bound.
    EXPECT_LE(text.size(), c.MaxBytes) << c.Name;
  }
}

}  // namespace
}  // namespace qf
