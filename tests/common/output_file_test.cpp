// The output file both host tools save a read to: refused up front where it cannot be made,
// replaced whole where it can.
#include "common/output_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "common/temp_folder.h"

namespace qf {
namespace {

std::string Contents(const std::string& path) {
  std::ostringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

TEST(OutputFile, RefusesAFolderAndAMissingFolderWithTheSystemsReason) {
  TempFolder folder("output-file");
  ASSERT_TRUE(folder.Created());
  EXPECT_EQ(CheckOutputFile(folder.Path()), std::string(std::strerror(EISDIR)));
  EXPECT_EQ(CheckOutputFile(folder.File("absent/dump.hex")), std::string(std::strerror(ENOENT)));
  EXPECT_EQ(WriteOutputFile(folder.Path(), "x"), std::string(std::strerror(EISDIR)));
}

TEST(OutputFile, ANewFileIsAllowedAndAnOldOneReplacedWhole) {
  TempFolder folder("output-file");
  ASSERT_TRUE(folder.Created());
  const std::string path = folder.File("dump.hex");
  EXPECT_EQ(CheckOutputFile(path), std::nullopt);
  std::ofstream(path) << "a longer old text\n";
  EXPECT_EQ(CheckOutputFile(path), std::nullopt);
  EXPECT_EQ(WriteOutputFile(path, ":00000001FF\n"), std::nullopt);
  EXPECT_EQ(Contents(path), ":00000001FF\n");
}

}  // namespace
}  // namespace qf
