/*
 * Runs loading and saving of the settings against real files in a temporary home directory. Most
 * tests put the file or its folder into some state, often by saving a record first, then load it
 * and check the values, the notes for the user and any fatal error. Bad content is repaired with a
 * note, while a place that cannot be used gives an error with an exit status and a message. The
 * last test works without the fixture and checks how the paths follow from the environment.
 */
#include "frontend/os/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace qf {
namespace {

namespace fs = std::filesystem;

// Gives each test its own home with an empty .config folder. The quillforge folder below it is not
// created, so a test that saves before it loads must create it first.
class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/qf-settings-XXXXXX";
    home_ = ::mkdtemp(pattern);
    fs::create_directory(home_ / ".config");
    // The trailing slash is part of the value, since the file path is made by plain appending.
    paths_.Directory = (home_ / ".config/quillforge/").string();
    paths_.File = paths_.Directory + "quillforge.conf";
  }
  // Also works when a test has removed the home itself, because remove_all accepts a path that
  // does not exist.
  void TearDown() override { fs::remove_all(home_); }

  // A file that cannot be opened gives an empty vector, so the size checks in the tests also catch
  // a missing file.
  std::vector<char> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path home_;
  SettingsPaths paths_;
};

TEST_F(SettingsFileTest, FirstStartCreatesDirectoryAndDefaultRecord) {
  Settings s = DefaultSettings();
  const LoadResult r = LoadSettings(s, paths_);
  ASSERT_FALSE(r.Fatal);
  EXPECT_TRUE(r.Notes.empty());
  const auto bytes = FileBytes(paths_.File);
  // Must come before the comparison: std::equal gets no end for the defaults and would read past
  // them if the file were longer.
  ASSERT_EQ(bytes.size(), kConfigRecordSize);
  const auto defaults = EncodeConfigRecord(DefaultSettings().Record);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), defaults.begin()));
}

TEST_F(SettingsFileTest, SaveThenLoadRoundTripsAndUsesTheFirstRecordOfALongFile) {
  Settings s = DefaultSettings();
  s.Record.PortIndex = 3;
  s.Record.IspClockIndex = 2;
  s.Record.McsFileName = "/x/y.ihx";
  s.Record.ReservedText[7] = 0x42;
  fs::create_directory(paths_.Directory);
  // The result converts to true when there is an error, so ASSERT_FALSE means that the save
  // worked.
  ASSERT_FALSE(SaveSettings(s, paths_));
  {
    // The inner block closes the stream, which flushes the extra bytes to disk before the file is
    // loaded.
    std::ofstream extra(paths_.File, std::ios::binary | std::ios::app);
    extra << "trailing bytes that are ignored";
  }
  Settings loaded = DefaultSettings();
  ASSERT_FALSE(LoadSettings(loaded, paths_).Fatal);
  EXPECT_EQ(loaded.PortPath, "/dev/ttyACM0");
  // Only the index 2 was set above, not the text, so the option has to come from the clock table.
  EXPECT_EQ(loaded.Record.IspClockOption, " -B 10");
  EXPECT_EQ(loaded.Record.McsFileName, "/x/y.ihx");
  EXPECT_EQ(loaded.Record.ReservedText[7], 0x42);
  ASSERT_FALSE(SaveSettings(loaded, paths_));
  // Saving again drops the trailing bytes: the file is back to exactly one record.
  EXPECT_EQ(FileBytes(paths_.File).size(), kConfigRecordSize);
  // Only the record itself is left in the directory: no temporary files.
  EXPECT_EQ(std::distance(fs::directory_iterator(paths_.Directory), fs::directory_iterator{}), 1);
}

// The file is outside input: an index outside its table is reported and replaced by the
// default, and a stored clock text never reaches a tool unless it is the table's entry.
TEST_F(SettingsFileTest, PortOrClockIndexOutsideItsTableIsReportedAndDefaulted) {
  struct Case {
    std::int32_t Port, Clock;
    const char* StoredOption;
    const char* Path;
    const char* Option;
    std::size_t Notes;
  };
  // In the third row both indices are out of range, so port 7 becomes /dev/ttyUSB0, clock -5
  // becomes " -B 1", and each adds a note. In the last row both indices are valid, so the wrong
  // text is replaced by entry 2 without a note.
  const Case cases[] = {
      {0, 9, " -B 1 -U lfuse:w:0x00:m", "/dev/ttyUSB0", " -B 1", 1},
      {-1, 2, " -B 10", "/dev/ttyUSB0", " -B 10", 1},
      {7, -5, "\x01\xff junk", "/dev/ttyUSB0", " -B 1", 2},
      {3, 2, " -B 1 -U lfuse:w:0x00:m", "/dev/ttyACM0", " -B 10", 0},  // index good, text not
  };
  fs::create_directory(paths_.Directory);
  for (const Case& c : cases) {
    Settings s = DefaultSettings();
    s.Record.PortIndex = c.Port;
    s.Record.IspClockIndex = c.Clock;
    s.Record.IspClockOption = c.StoredOption;
    // Saving keeps an out-of-range index as it is, which is how the bad record gets into the file.
    ASSERT_FALSE(SaveSettings(s, paths_));
    Settings loaded = DefaultSettings();
    const LoadResult r = LoadSettings(loaded, paths_);
    ASSERT_FALSE(r.Fatal);
    EXPECT_EQ(loaded.PortPath, c.Path) << c.Port;
    EXPECT_EQ(loaded.Record.IspClockOption, c.Option) << c.Clock;
    EXPECT_EQ(r.Notes.size(), c.Notes) << c.Port << " " << c.Clock;
    // The index itself is corrected too, not just the text derived from it, so -1 does not live on
    // in the record.
    EXPECT_GE(loaded.Record.PortIndex, 0);
    EXPECT_GE(loaded.Record.IspClockIndex, 0);
  }
  Settings s = DefaultSettings();
  s.Record.IspClockIndex = 9;
  ASSERT_FALSE(SaveSettings(s, paths_));
  Settings loaded = DefaultSettings();
  EXPECT_EQ(LoadSettings(loaded, paths_).Notes,
            (std::vector<std::string>{"Settings: stored ISP clock index 9 is out of range; the "
                                      "default -B 1 is used"}));
}

// A FIFO (or any file that is not a regular one) in the settings file's place is refused at
// once with the file error; reading it would block the start.
TEST_F(SettingsFileTest, NonRegularSettingsFileIsRefused) {
  fs::create_directory(paths_.Directory);
  ASSERT_EQ(::mkfifo(paths_.File.c_str(), 0644), 0);
  Settings s = DefaultSettings();
  const LoadResult r = LoadSettings(s, paths_);
  ASSERT_TRUE(r.Fatal);
  EXPECT_EQ(r.Fatal->ExitStatus, 1);
  // Loading reports the same "cannot write" text as saving does, although nothing was being saved
  // yet.
  EXPECT_EQ(r.Fatal->Message,
            "Unerwarteter Fehler: Kann Datei \"" + paths_.File + "\" nicht schreiben ...");
  const auto error = SaveSettings(s, paths_);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->ExitStatus, 1);
  // The refused save must leave the FIFO in place and not put a regular file over it.
  EXPECT_TRUE(fs::is_fifo(paths_.File));
}

// Nothing is written before the end: a read-only file is read, the user is told, and the
// error waits for the save.
TEST_F(SettingsFileTest, ReadOnlySettingsFileIsReadAndTheErrorWaitsForTheEnd) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write a read-only file";
  Settings s = DefaultSettings();
  s.Record.PortIndex = 3;
  fs::create_directory(paths_.Directory);
  ASSERT_FALSE(SaveSettings(s, paths_));
  // The mode is changed only after the save, which needs to create the file. The folder stays
  // writable, so the errors below come from the file's own mode.
  ASSERT_EQ(::chmod(paths_.File.c_str(), 0444), 0);
  Settings loaded = DefaultSettings();
  const LoadResult r = LoadSettings(loaded, paths_);
  ASSERT_FALSE(r.Fatal);
  EXPECT_EQ(loaded.PortPath, "/dev/ttyACM0");
  ASSERT_EQ(r.Notes.size(), 1u);
  EXPECT_EQ(r.Notes[0],
            "Settings file cannot be written, changes will not be kept: " + paths_.File);
  const auto error = SaveSettings(loaded, paths_);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->ExitStatus, 1);
}

TEST_F(SettingsFileTest, ShortFileIsKeptAsBadAndDefaultsAreWritten) {
  fs::create_directory(paths_.Directory);
  { std::ofstream(paths_.File, std::ios::binary) << "short"; }
  Settings s = DefaultSettings();
  const LoadResult r = LoadSettings(s, paths_);
  ASSERT_FALSE(r.Fatal);
  ASSERT_EQ(r.Notes.size(), 1u);
  // The note has to name the .bad copy, so the user can find the old content.
  EXPECT_NE(r.Notes[0].find(paths_.File + ".bad"), std::string::npos);
  const auto kept = FileBytes(paths_.File + ".bad");
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "short");
  EXPECT_EQ(FileBytes(paths_.File).size(), kConfigRecordSize);
}

TEST_F(SettingsFileTest, FreshAccountWithoutConfigFolderGetsOne) {
  fs::remove_all(home_ / ".config");
  Settings s = DefaultSettings();
  const LoadResult r = LoadSettings(s, paths_);
  EXPECT_FALSE(r.Fatal);
  EXPECT_EQ(FileBytes(paths_.File).size(), kConfigRecordSize);
  // Compares all the permission bits, so the new folder must be exactly 0700, with nothing for
  // group or others.
  EXPECT_EQ(fs::status(home_ / ".config").permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(SettingsFileTest, MissingHomeGivesTheDirectoryError) {
  // Loading creates .config and the folder below it, but not the home directory, so this ends in
  // the directory error with status 2 instead of 1.
  fs::remove_all(home_);
  Settings s = DefaultSettings();
  const LoadResult r = LoadSettings(s, paths_);
  ASSERT_TRUE(r.Fatal);
  EXPECT_EQ(r.Fatal->ExitStatus, 2);
  EXPECT_EQ(r.Fatal->Message,
            "Unerwarteter Fehler: Kann Directory \"" + paths_.Directory + "\" nicht erstellen ...");
}

TEST_F(SettingsFileTest, SaveIntoMissingDirectoryGivesTheFileError) {
  // Unlike loading, saving does not create the folder; SetUp left it out, so the file error with
  // status 1 follows.
  const auto error = SaveSettings(DefaultSettings(), paths_);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->ExitStatus, 1);
  EXPECT_EQ(error->Message,
            "Unerwarteter Fehler: Kann Datei \"" + paths_.File + "\" nicht schreiben ...");
}

TEST(SettingsPaths, HomeFromEnvironmentOrPasswordEntry) {
  const char* saved = std::getenv("HOME");
  // Copied because the setenv calls below may invalidate the pointer that getenv returned.
  const std::string savedHome = saved ? saved : "";
  ::setenv("HOME", "/some/where", 1);
  EXPECT_EQ(SettingsPathsFromEnvironment().File, "/some/where/.config/quillforge/quillforge.conf");
  ::setenv("HOME", "", 1);
  // An empty HOME counts as unset and must not give a path that starts at /.config.
  const SettingsPaths p = SettingsPathsFromEnvironment();
  EXPECT_EQ(p.Directory.front(), '/');  // the password entry's home directory
  // 20 is the length of "/.config/quillforge/", so this compares the end of the path whatever the
  // home directory is.
  EXPECT_EQ(p.Directory.substr(p.Directory.size() - 20), "/.config/quillforge/");
  ::unsetenv("HOME");
  EXPECT_EQ(SettingsPathsFromEnvironment().File, p.File);
  // The old pointer is only tested for null here. If HOME was unset at the start, the unsetenv
  // above has already restored that.
  if (saved) ::setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
}  // namespace qf
