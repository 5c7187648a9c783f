// What the hex-file dialog shows of a folder and what it does with the text of its name line.
// Names are bytes throughout; the dialog shows them with ShownName.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qf {

// The name line's first text, which is also the filter it sets.
inline constexpr std::string_view kHexFilePatterns = "*.hex;*.ihx";

struct FolderEntry {
  std::string Name;
  bool IsFolder = false;
  bool operator==(const FolderEntry&) const = default;
};

// True when name matches one of the ";"-separated patterns: "*" any run of bytes, "?" one byte,
// "[...]" one of a set ("[!...]" none of it, "a-z" a range); letters match either case. A
// name starting with "." matches only a pattern that starts with one.
bool MatchesPatterns(std::string_view name, std::string_view patterns);

// The rows of the list: ".." (not at "/"), then the folders, then the files that match, each
// group by name. Hidden entries (".name") show only when a pattern asks for them; so do
// hidden folders.
std::vector<FolderEntry> ChooserRows(std::vector<FolderEntry> entries, std::string_view patterns,
                                     bool atRoot);

// A path made plain by its text alone: absolute, no "." or ".." parts, no doubled or trailing
// "/" (except the root itself).
std::string PlainPath(std::string_view absolutePath);

// What Open does with the text of the name line (bytes, relative to the shown folder).
struct ChooserStep {
  enum class Kind {
    Nothing,     // empty text, or a folder (ending in "/") that is not there
    ShowFolder,  // Folder (and Patterns, when not empty) are to be shown
    Choose,      // File is the result
  };
  Kind What = Kind::Nothing;
  std::string Folder;
  std::string Patterns;
  std::string File;
};

// "~" and "~/..." start at home; a last part with "*" or "?" is a filter, for the folder its
// path names; a name that isFolder says is a folder is entered; anything else is the chosen file,
// whether it exists yet or not (a read creates it).
// A name typed into a flash dialog's file field, taken as the hex-file dialog takes its name
// line: "~" and "~/..." start at home, a relative name counts from the folder of the name it
// replaces (from workingFolder when that one has none), and the path is made plain. An empty
// name, or the previous one unchanged, stays as it is.
std::string TypedFileName(std::string_view typed, std::string_view previous, std::string_view home,
                          std::string_view workingFolder);

ChooserStep StepForName(std::string_view folder, std::string_view name, std::string_view home,
                        const std::function<bool(const std::string&)>& isFolder);

}  // namespace qf
