// Moving the settings between memory and ~/.config/quillforge/quillforge.conf.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "frontend/core/config_record.h"

namespace qf {

struct SettingsPaths {
  std::string Directory;  // keeps its trailing "/"
  std::string File;
};

// Expands "~/" with HOME, or with the password entry's home directory when HOME is unset or
// empty. Without either, both names keep their "~" and creating the directory fails.
SettingsPaths SettingsPathsFromEnvironment();

// An error that ends the program before or after the text interface runs.
struct FatalSettingsError {
  int ExitStatus;
  std::string Message;
};

struct LoadResult {
  std::optional<FatalSettingsError> Fatal;
  std::vector<std::string> Notes;  // lines for the Messages window at start
};

// Fills settings from the file, or creates the file (and its directory) with them.
// A file shorter than one record is kept as "<file>.bad" and the defaults go on.
LoadResult LoadSettings(Settings& settings, const SettingsPaths& paths);

// Writes the settings; the old file is replaced only once the new one is completely on disk.
std::optional<FatalSettingsError> SaveSettings(const Settings& settings,
                                               const SettingsPaths& paths);

// Prints the error the way the program reports it on the plain terminal.
void PrintFatalSettingsError(const FatalSettingsError& error);

}  // namespace qf
