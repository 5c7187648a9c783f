/*
 * Runs the file chooser's rules on tables of inputs: which names match a pattern list, which rows
 * a folder shows, how a path is tidied, and what a typed name leads to. The folder entries, the
 * home and working folders and the test for a folder are passed in, so expected results are fixed
 * texts.
 */
#include "frontend/core/file_chooser.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace qf {
namespace {

// A list holds patterns parted by semicolons, and one match is enough. The byte E9 alone is not
// valid UTF-8, so names must be compared byte by byte, not decoded.
TEST(FileChooser, PatternsMatchNamesAsBytes) {
  struct Case {
    std::string Name;
    std::string Patterns;
    bool Matches;
  };
  // A pattern has to cover the whole name, so "blink.hex.bak" fails. A name with a leading dot
  // matches only when the pattern starts with a dot too.
  const std::vector<Case> cases = {
      {"blink.hex", "*.hex;*.ihx", true},
      {"blink.ihx", "*.hex;*.ihx", true},
      {"BLINK.HEX", "*.hex;*.ihx", true},  // letters of either case
      {"blink.hex.bak", "*.hex;*.ihx", false},
      {"caf\xE9.hex", "*.hex", true},
      {"a.hex", "?.hex", true},
      {"ab.hex", "?.hex", false},
      {"v2.hex", "v[0-9].hex", true},
      {"vx.hex", "v[!0-9].hex", true},
      {"v2.hex", "v[!0-9].hex", false},
      {"[x].hex", "[x].hex", false},  // a set, not the name
      {"[.hex", "[.hex", true},       // an unclosed "[" is itself
      {".hidden.hex", "*.hex", false},
      {".hidden.hex", ".*", true},
      {"x", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesPatterns(c.Name, c.Patterns), c.Matches) << c.Name << " " << c.Patterns;
  }
}

// The last argument is true at the root, where no ".." row is shown. Folders sort before files,
// without regard to case: "alpha" comes before "Zeta" although "Z" is the smaller byte.
TEST(FileChooser, RowsAreParentFoldersThenMatchingFiles) {
  const std::vector<FolderEntry> entries = {
      {"b.ihx", false}, {"notes.txt", false}, {"Zeta", true},    {"a.hex", false},
      {".git", true},   {"alpha", true},      {".h.hex", false}, {"caf\xE9.hex", false}};
  using Rows = std::vector<FolderEntry>;
  EXPECT_EQ(ChooserRows(entries, kHexFilePatterns, false), (Rows{{"..", true},
                                                                 {"alpha", true},
                                                                 {"Zeta", true},
                                                                 {"a.hex", false},
                                                                 {"b.ihx", false},
                                                                 {"caf\xE9.hex", false}}));
  // Patterns filter files, but of the folders only the hidden ones: ".*" brings in ".git" and
  // ".h.hex", while "alpha" and "Zeta" stay without matching.
  EXPECT_EQ(ChooserRows(entries, ".*", true),
            (Rows{{".git", true}, {"alpha", true}, {"Zeta", true}, {".h.hex", false}}));
}

TEST(FileChooser, PlainPath) {
  // Each ".." removes the part before it and does nothing at the root, so the third one in
  // "/a/b/../../.." still gives "/".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/home/u/x.hex", "/home/u/x.hex"},
      {"/home/u/../v/./x.hex", "/home/v/x.hex"},
      {"//home///u/", "/home/u"},
      {"/..", "/"},
      {"/", "/"},
      {"/a/b/../../..", "/"},
  };
  for (const auto& [path, plain] : cases) EXPECT_EQ(PlainPath(path), plain) << path;
}

TEST(FileChooser, TheNameLineDecides) {
  const std::set<std::string> folders = {
      "/", "/home", "/home/u", "/home/u/work", "/home/u/work/sub", "/home/u/caf\xE9"};
  // The set holds paths without a trailing slash, so "../caf\xE9/" is found only if the path is
  // tidied before this is asked.
  const auto isFolder = [&folders](const std::string& p) { return folders.count(p) > 0; };
  using K = ChooserStep::Kind;
  struct Case {
    std::string Typed;
    K What;
    std::string Where;  // the folder shown, or the file chosen
    std::string Patterns;
  };
  // A plain name that is no known folder is chosen as a file, whether it exists or not. A trailing
  // slash or a pattern demands a folder, so "nosuch/" leads to nothing.
  const std::vector<Case> cases = {
      {"b.ihx", K::Choose, "/home/u/work/b.ihx", ""},
      {"sub/in.hex", K::Choose, "/home/u/work/sub/in.hex", ""},  // relative to the folder
      {"../new.hex", K::Choose, "/home/u/new.hex", ""},
      {"/tmp/x.hex", K::Choose, "/tmp/x.hex", ""},
      {"~/x.hex", K::Choose, "/home/u/x.hex", ""},
      {"caf\xE9.hex", K::Choose, "/home/u/work/caf\xE9.hex", ""},
      {"sub", K::ShowFolder, "/home/u/work/sub", ""},
      {"../caf\xE9/", K::ShowFolder, "/home/u/caf\xE9", ""},
      {"..", K::ShowFolder, "/home/u", ""},
      {"~", K::ShowFolder, "/home/u", ""},
      {"*.hex;*.ihx", K::ShowFolder, "/home/u/work", "*.hex;*.ihx"},
      {"sub/*.txt", K::ShowFolder, "/home/u/work/sub", "*.txt"},
      {"nosuch/*.hex", K::Nothing, "", ""},
      {"nosuch/", K::Nothing, "", ""},
      {"", K::Nothing, "", ""},
  };
  for (const Case& c : cases) {
    const ChooserStep step = StepForName("/home/u/work", c.Typed, "/home/u", isFolder);
    EXPECT_EQ(step.What, c.What) << c.Typed;
    EXPECT_EQ(c.What == K::Choose ? step.File : step.Folder, c.Where) << c.Typed;
    EXPECT_EQ(step.Patterns, c.Patterns) << c.Typed;
  }
}

// A name typed into a flash dialog's file field is taken as the name line takes it.
TEST(FileChooser, TypedFileNames) {
  struct Case {
    const char* Typed;
    const char* Previous;
    const char* Expected;
  };
  // A relative name lands in the previous file's folder if that was an absolute path, otherwise in
  // "/work". Only "~/" stands for the home folder here; "~user.hex" is an ordinary name.
  const Case cases[] = {
      {"~/blink.hex", "", "/home/u/blink.hex"},
      {"~/a/../b.hex", "/x/y.hex", "/home/u/b.hex"},
      {"new.hex", "/srv/chips/old.hex", "/srv/chips/new.hex"},
      {"sub/new.hex", "/top.hex", "/sub/new.hex"},
      {"new.hex", "", "/work/new.hex"},             // from where the program runs
      {"new.hex", "rel/old.hex", "/work/new.hex"},  // a stored relative name has no folder
      {"/abs//x/./y.hex", "/srv/old.hex", "/abs/x/y.hex"},
      {"", "/srv/old.hex", ""},
      {"rel/old.hex", "rel/old.hex", "rel/old.hex"},  // unchanged stays as it is
      {"~user.hex", "/srv/old.hex", "/srv/~user.hex"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TypedFileName(c.Typed, c.Previous, "/home/u", "/work"), c.Expected) << c.Typed;
  }
}

}  // namespace
}  // namespace qf
