/*
 * Decides what a file dialog lists and what a typed name leads to. Folder entries are filtered by
 * patterns separated with semicolons and then sorted, while a typed name is made into a full path
 * and becomes either a folder to show or a file to choose. Paths are handled purely as text; the
 * one question about the disk goes through the isFolder callback. Matching ignores case for the
 * letters A to Z only.
 */
#include "frontend/core/file_chooser.h"

#include <algorithm>

#include "frontend/core/text_helpers.h"

namespace qf {

namespace {

char Folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char Raised(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// A "[...]" set at the start of pattern against one byte. Returns the length of the set in the
// pattern, or 0 when the "[" opens none (it then stands for itself).
std::size_t MatchSet(std::string_view pattern, char c, bool& matched) {
  // Position 0 is the "[" itself, so the set begins at 1, or at 2 after a "!".
  std::size_t i = 1;
  const bool negated = i < pattern.size() && pattern[i] == '!';
  if (negated) ++i;
  const std::size_t first = i;
  bool in = false;
  for (; i < pattern.size(); ++i) {
    // A "]" in first place is a member, not the end: "[]a]" takes "]" or "a".
    if (pattern[i] == ']' && i > first) {
      matched = in != negated;
      return i + 1;
    }
    char from = pattern[i];
    char to = from;
    // A "-" makes a range only with a character on both sides. In "[a-]" the "-" stands for
    // itself.
    if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
      to = pattern[i + 2];
      i += 2;
    }
    // Compared as unsigned, so that bytes above 127 sort after the ASCII ones even where char is
    // signed.
    const auto lo = static_cast<unsigned char>(from);
    const auto hi = static_cast<unsigned char>(to);
    // Both cases of the character are tried, so "[a-c]" takes "B" and "[!a]" refuses "A".
    for (char x : {Folded(c), Raised(c)}) {
      const auto u = static_cast<unsigned char>(x);
      if (u >= lo && u <= hi) in = true;
    }
  }
  return 0;
}

bool MatchOne(std::string_view name, std::string_view pattern) {
  // Backtracking to the last "*" is enough: each "*" only ever needs to take more.
  std::size_t n = 0, p = 0;
  // starP is the last "*" seen, and starN is the place in the name where the text after that star
  // is currently being tried.
  std::size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
      continue;
    }
    if (p < pattern.size()) {
      bool matched = false;
      std::size_t used = 0;
      if (pattern[p] == '[') used = MatchSet(pattern.substr(p), name[n], matched);
      // Zero means either no "[" here or a "[" that is never closed; both are compared as one
      // ordinary character.
      if (used == 0) {
        used = 1;
        matched = pattern[p] == '?' || Folded(pattern[p]) == Folded(name[n]);
      }
      if (matched) {
        p += used;
        ++n;
        continue;
      }
    }
    if (starP == std::string_view::npos) return false;
    // The star takes one more byte and the rest is tried again. For "aab" against "*ab", the first
    // try fails at the second "a"; with the star holding one "a", "ab" fits.
    p = starP + 1;
    n = ++starN;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The name is used up, so anything left in the pattern other than stars means no match.
  return p == pattern.size();
}

template <typename Each>
void ForEachPattern(std::string_view patterns, Each&& each) {
  while (true) {
    const auto semicolon = patterns.find(';');
    each(patterns.substr(0, semicolon));
    // The return has to come before the removal: npos + 1 wraps to 0, which would remove nothing
    // and repeat the last pattern for ever.
    if (semicolon == std::string_view::npos) return;
    patterns.remove_prefix(semicolon + 1);
  }
}

bool AsksForHidden(std::string_view patterns) {
  bool asks = false;
  ForEachPattern(patterns, [&asks](std::string_view p) { asks = asks || p.starts_with('.'); });
  return asks;
}

// A "[" does not count, so a typed "a[1].hex" is taken as a file name, although sets do work
// within patterns.
bool HasWildcard(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

bool ByName(const FolderEntry& a, const FolderEntry& b) {
  const auto folded = [](const std::string& s) {
    std::string f(s);
    std::transform(f.begin(), f.end(), f.begin(), Folded);
    return f;
  };
  const std::string fa = folded(a.Name), fb = folded(b.Name);
  // Names equal but for case fall back to the exact bytes, which gives "A.hex" and "a.hex" a fixed
  // order.
  return fa != fb ? fa < fb : a.Name < b.Name;
}

}  // namespace

bool MatchesPatterns(std::string_view name, std::string_view patterns) {
  bool matches = false;
  ForEachPattern(patterns, [&](std::string_view pattern) {
    // An empty pattern, as between two semicolons, matches nothing. A hidden name needs a pattern
    // that itself begins with a dot, so "*.hex" skips ".old.hex".
    if (pattern.empty() || (name.starts_with('.') && !pattern.starts_with('.'))) return;
    matches = matches || MatchOne(name, pattern);
  });
  return matches;
}

std::vector<FolderEntry> ChooserRows(std::vector<FolderEntry> entries, std::string_view patterns,
                                     bool atRoot) {
  const bool hidden = AsksForHidden(patterns);
  std::erase_if(entries, [&](const FolderEntry& e) {
    if (e.Name == "." || e.Name == "..") return true;
    // Folders are not held to the patterns, otherwise "*.hex" would leave no way down the tree.
    if (e.IsFolder) return e.Name.starts_with('.') && !hidden;
    return !MatchesPatterns(e.Name, patterns);
  });
  std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
    if (a.IsFolder != b.IsFolder) return a.IsFolder;
    return ByName(a, b);
  });
  // Added after the sort so that it is the first row, and once only, since the entries' own ".."
  // was removed above.
  if (!atRoot) entries.insert(entries.begin(), FolderEntry{"..", true});
  return entries;
}

std::string PlainPath(std::string_view absolutePath) {
  std::vector<std::string_view> parts;
  std::string_view rest = absolutePath;
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // A ".." at the root has nothing to remove and is ignored. "/a/./b/../c/" becomes "/a/c",
      // without a trailing slash.
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string path;
  for (std::string_view part : parts) {
    path += '/';
    path += part;
  }
  return path.empty() ? "/" : path;
}

namespace {

// name as a path from the root, not yet plain: "~" and "~/..." from home, else from folder.
std::string FullName(std::string_view folder, std::string_view name, std::string_view home) {
  if (name.starts_with('/')) return std::string(name);
  if (!home.empty() && (name == "~" || name.starts_with("~/"))) {
    // For "~/x" and home "/h" this gives "/h//x", and PlainPath removes the doubled slash. A lone
    // "~" gives "/h/", which marks it as a folder.
    return std::string(home) + "/" + std::string(name.substr(1));
  }
  return std::string(folder) + "/" + std::string(name);
}

}  // namespace

std::string TypedFileName(std::string_view typed, std::string_view previous, std::string_view home,
                          std::string_view workingFolder) {
  // An empty or unchanged name is returned exactly as it is, so leaving the field alone does not
  // rewrite it.
  if (typed.empty() || typed == previous) return std::string(typed);
  // The root's own files have an empty directory part.
  const std::string folder =
      previous.starts_with('/') ? "/" + DirectoryPart(previous) : std::string(workingFolder);
  return PlainPath(FullName(folder, typed, home));
}

ChooserStep StepForName(std::string_view folder, std::string_view name, std::string_view home,
                        const std::function<bool(const std::string&)>& isFolder) {
  ChooserStep step;
  if (name.empty()) return step;
  const std::string full = FullName(folder, name, home);
  // Noted before PlainPath drops the trailing slash, which is the sign that the user meant a
  // folder.
  const bool mustBeFolder = full.ends_with('/');
  // FullName puts at least one slash into every result, so this search cannot fail.
  const auto slash = full.rfind('/');
  const std::string_view last = std::string_view(full).substr(slash + 1);
  if (HasWildcard(last)) {
    const std::string where = PlainPath(full.substr(0, slash));
    if (!isFolder(where)) return step;
    step.What = ChooserStep::Kind::ShowFolder;
    step.Folder = where;
    step.Patterns = last;
    return step;
  }
  const std::string path = PlainPath(full);
  if (isFolder(path)) {
    step.What = ChooserStep::Kind::ShowFolder;
    step.Folder = path;
    return step;
  }
  // "name/" that is no folder must not be chosen as a file called "name"; the step goes back as it
  // was first made.
  if (mustBeFolder) return step;
  // Whether the file exists is not asked here, so a new name can be chosen too.
  step.What = ChooserStep::Kind::Choose;
  step.File = path;
  return step;
}

}  // namespace qf
