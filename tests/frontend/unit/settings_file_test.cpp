/*
 * Checks loading and saving of the settings record in a throwaway home folder. Loading creates
 * missing folders and a default file, and sets a damaged file aside; saving writes exactly one
 * record and expects the folder to exist. Problems come back as values: notes for those it gets
 * over, or an error with a message and exit status.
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

// Gives each test its own home with .config in it but without the quillforge folder, so that a
// test decides whether that exists before it loads or saves.
class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X letters, so this has to be an array that can be
    // changed, not a pointer to a literal.
    char pattern[] = "/tmp/qf-settings-XXXXXX";
    home_ = ::mkdtemp(pattern);
    fs::create_directory(home_ / ".config");
    paths_.Directory = (home_ / ".config/quillforge/").string();
    // Directory ends with a slash, so the name is simply appended.
    paths_.File = paths_.Directory + "quillforge.conf";
  }
  void TearDown() override { fs::remove_all(home_); }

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
  ASSERT_EQ(bytes.size(), kConfigRecordSize);
  const auto defaults = EncodeConfigRecord(DefaultSettings().Record);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), defaults.begin()));
}

TEST_F(SettingsFileTest, SaveThenLoadRoundTripsAndUsesTheFirstRecordOfALongFile) {
  Settings s = DefaultSettings();
  s.Record.PortIndex = 3;
  s.Record.IspClockIndex = 2;
  s.Record.McsFileName = "/x/y.ihx";
  // A byte in the reserved text has to survive the round trip too.
  s.Record.ReservedText[7] = 0x42;
  fs::create_directory(paths_.Directory);
  ASSERT_FALSE(SaveSettings(s, paths_));
  {
    // Added behind a complete record; the inner block closes the file before it is loaded.
    std::ofstream extra(paths_.File, std::ios::binary | std::ios::app);
    extra << "trailing bytes that are ignored";
  }
  Settings loaded = DefaultSettings();
  ASSERT_FALSE(LoadSettings(loaded, paths_).Fatal);
  // The port path and the clock option are derived from the indexes when loading: 3 gives
  // /dev/ttyACM0 and 2 gives " -B 10", although only the indexes were set before saving.
  EXPECT_EQ(loaded.PortPath, "/dev/ttyACM0");
  EXPECT_EQ(loaded.Record.IspClockOption, " -B 10");
  EXPECT_EQ(loaded.Record.McsFileName, "/x/y.ihx");
  EXPECT_EQ(loaded.Record.ReservedText[7], 0x42);
  ASSERT_FALSE(SaveSettings(loaded, paths_));
  // Saving again replaces the whole file, so the extra bytes are gone.
  EXPECT_EQ(FileBytes(paths_.File).size(), kConfigRecordSize);
  // Only the record itself is left in the directory: no temporary files.
  EXPECT_EQ(std::distance(fs::directory_iterator(paths_.Directory), fs::directory_iterator{}), 1);
}

TEST_F(SettingsFileTest, ClockIndexOutsideTableKeepsStoredOptionText) {
  Settings s = DefaultSettings();
  // With no table entry for 9 there is nothing to derive, so the text from the file has to stay.
  s.Record.IspClockIndex = 9;
  s.Record.IspClockOption = " -B 7";
  fs::create_directory(paths_.Directory);
  ASSERT_FALSE(SaveSettings(s, paths_));
  Settings loaded = DefaultSettings();
  ASSERT_FALSE(LoadSettings(loaded, paths_).Fatal);
  EXPECT_EQ(loaded.Record.IspClockOption, " -B 7");
}

TEST_F(SettingsFileTest, ShortFileIsKeptAsBadAndDefaultsAreWritten) {
  // The braces close the stream, so the five bytes are in the file before it is loaded.
  fs::create_directory(paths_.Directory);
  { std::ofstream(paths_.File, std::ios::binary) << "short"; }
  Settings s = DefaultSettings();
  const LoadResult r = LoadSettings(s, paths_);
  ASSERT_FALSE(r.Fatal);
  ASSERT_EQ(r.Notes.size(), 1u);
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
  // The new folder is open to its owner only, mode 0700.
  EXPECT_EQ(fs::status(home_ / ".config").permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(SettingsFileTest, MissingHomeGivesTheDirectoryError) {
  // Missing folders are created below the home folder, but the home folder itself is not.
  fs::remove_all(home_);
  Settings s = DefaultSettings();
  const LoadResult r = LoadSettings(s, paths_);
  ASSERT_TRUE(r.Fatal);
  EXPECT_EQ(r.Fatal->ExitStatus, 2);
  EXPECT_EQ(r.Fatal->Message, "Unerwarteter Fehler: Kann Directory \"" + paths_.Directory +
                                  "\" nicht erstellen ...");
}

TEST_F(SettingsFileTest, SaveIntoMissingDirectoryGivesTheFileError) {
  // The quillforge folder was not created here, and saving does not make it. This error has status
  // 1, while the folder error when loading has 2.
  const auto error = SaveSettings(DefaultSettings(), paths_);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->ExitStatus, 1);
  EXPECT_EQ(error->Message,
            "Unerwarteter Fehler: Kann Datei \"" + paths_.File + "\" nicht schreiben ...");
}

TEST(SettingsPaths, HomeFromEnvironmentOrPasswordEntry) {
  const char* saved = std::getenv("HOME");
  // Copied at once, since the setenv calls below may make the pointer from getenv invalid.
  const std::string savedHome = saved ? saved : "";
  ::setenv("HOME", "/some/where", 1);
  EXPECT_EQ(SettingsPathsFromEnvironment().File, "/some/where/.config/quillforge/quillforge.conf");
  ::setenv("HOME", "", 1);
  const SettingsPaths p = SettingsPathsFromEnvironment();
  EXPECT_EQ(p.Directory.front(), '/');  // the password entry's home directory
  // The ending is 20 characters long; what comes before it depends on the account running the
  // test.
  EXPECT_EQ(p.Directory.substr(p.Directory.size() - 20), "/.config/quillforge/");
  ::unsetenv("HOME");
  // An empty HOME and one that is not set must lead to the same place.
  EXPECT_EQ(SettingsPathsFromEnvironment().File, p.File);
  if (saved) ::setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
}  // namespace qf
