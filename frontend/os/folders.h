// Folders for the hex-file dialog: what one holds, whether a path is one, where we are and home.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "frontend/core/file_chooser.h"

namespace qf {

// The entries of a folder, "." and ".." left out; an entry that links to a folder counts as a
// folder. Nothing when the folder cannot be read.
std::optional<std::vector<FolderEntry>> ReadFolder(const std::string& path);

// True for a folder, or a link to one, that may be listed and entered.
bool IsReadableFolder(const std::string& path);

// The working directory; "/" when it cannot be told (it was removed, say).
std::string CurrentFolder();

// HOME, or the home folder of the password entry when HOME is unset or empty; empty without
// either.
std::string HomeFolder();

}  // namespace qf
