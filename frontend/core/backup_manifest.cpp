/*
 * Turns a BackupManifest into its text form and back. Writing puts the fields out in a fixed
 * order; reading takes the text line by line, accepts the keys in any order after the header, and
 * stops at the first fault with its line number. The two directions share the header and the
 * family words, so they agree on both. The reader hands out a manifest only after the closing line
 * and the needed fields were seen, so callers do not meet a half-filled one.
 */
#include "frontend/core/backup_manifest.h"

#include <array>

namespace qf {

namespace {

// Compared as a whole line, so changing this text makes manifests already on disk unreadable.
constexpr std::string_view kHeader = "quillforge-backup 1";

constexpr std::array<std::pair<BackupFamily, std::string_view>, 3> kFamilies = {
    {{BackupFamily::Avr, "avr"}, {BackupFamily::Pic, "pic"}, {BackupFamily::Mcs, "mcs"}}};

// Upper case is refused because LoadBackup compares hashes as text. An empty text passes, so the
// caller checks the length.
bool IsHexDigits(std::string_view text) {
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

bool IsWord(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                    c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 text, would be negative
// and count as control characters.
bool IsPrintableText(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  }
  return true;
}

// Runs of blanks count as one separator and yield no empty words. The views point into line, which
// must outlive them.
std::vector<std::string_view> SplitBlanks(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t end = line.find(' ', at);
    const std::size_t stop = end == std::string_view::npos ? line.size() : end;
    if (stop > at) words.push_back(line.substr(at, stop - at));
    at = stop + 1;
  }
  return words;
}

}  // namespace

// The pointer goes into Files and holds only until that vector changes.
const ManifestFile* BackupManifest::File(std::string_view memory) const {
  for (const ManifestFile& f : Files) {
    if (f.Memory == memory) return &f;
  }
  return nullptr;
}

std::string_view FamilyWord(BackupFamily family) {
  for (const auto& [f, word] : kFamilies) {
    if (f == family) return word;
  }
  return "avr";
}

// The leading-dot rule shuts out "..", and "/" and "\" are not among the allowed characters.
bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name.front() == '.' || name.size() > 64) return false;
  for (char c : name) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                    c == '_' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// Values go out unchecked, so the caller must supply ones ReadManifest takes: one-word part and
// signature, no line breaks anywhere, and 64-digit hashes already filled in, as SaveManifest does.
std::string WriteManifest(const BackupManifest& m) {
  std::string text(kHeader);
  text += "\nfamily ";
  text += FamilyWord(m.Family);
  text += "\npart " + m.Part + "\nsignature " + m.Signature + "\ndate " + m.Date + "\n";
  for (const std::string& tool : m.Tools) text += "tool " + tool + "\n";
  text += "firmware " + m.Firmware + "\n";
  text += m.ReadProtected ? "protected yes\n" : "protected no\n";
  for (const ManifestFile& f : m.Files)
    text += "file " + f.Memory + " " + f.Name + " " + f.Sha256 + "\n";
  text += "end\n";
  return text;
}

ManifestReading ReadManifest(std::string_view text) {
  ManifestReading reading;
  BackupManifest m;
  int lineNumber = 0;
  // Flags, not the fields, record what was seen: Family starts as Avr, so a missing "family" line
  // would otherwise pass for an AVR backup.
  bool family = false, part = false, signature = false, date = false, firmware = false,
       protectedSeen = false, ended = false;
  // Sets only Error. The manifest is built in m and moved into reading at the very end, so a fault
  // leaves reading.Manifest empty.
  auto fail = [&reading, &lineNumber](const std::string& why) {
    reading.Error = "manifest line " + std::to_string(lineNumber) + ": " + why;
    return reading;
  };
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    // Each line the writer makes ends in a line feed, so a last line without one is a sign of a
    // cut file, even if it reads "end".
    if (end == std::string_view::npos) {
      ++lineNumber;
      return fail("the line is not ended; the file is cut short");
    }
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++lineNumber;
    if (ended) return fail("text after \"end\"");
    if (!IsPrintableText(line)) return fail("a control character");
    if (lineNumber == 1) {
      if (line != kHeader)
        return fail("not a quillforge backup manifest (\"" + std::string(kHeader) + "\" expected)");
      continue;
    }
    // Only the first blank separates, so "tool avrdude 7.1" keeps "avrdude 7.1" as its value.
    // Without a blank the whole line is the key and the value is empty.
    const std::size_t blank = line.find(' ');
    const std::string_view key = line.substr(0, blank);
    const std::string_view value =
        blank == std::string_view::npos ? std::string_view{} : line.substr(blank + 1);
    auto once = [&](bool& seen) {
      if (seen) return false;
      seen = true;
      return true;
    };
    // "end" followed by a value falls through to the unknown-line fault.
    if (key == "end" && value.empty()) {
      ended = true;
    } else if (key == "family") {
      if (!once(family)) return fail("a second \"family\"");
      bool known = false;
      for (const auto& [f, word] : kFamilies) {
        if (value == word) {
          m.Family = f;
          known = true;
        }
      }
      if (!known) return fail("unknown family \"" + std::string(value) + "\"");
    } else if (key == "part") {
      if (!once(part)) return fail("a second \"part\"");
      if (!IsWord(value)) return fail("the part is not one word");
      m.Part = value;
    } else if (key == "signature") {
      if (!once(signature)) return fail("a second \"signature\"");
      if (!IsWord(value)) return fail("the signature is not one word");
      m.Signature = value;
    } else if (key == "date") {
      if (!once(date)) return fail("a second \"date\"");
      m.Date = value;
    } else if (key == "tool") {
      // The one key besides "file" that may repeat.
      m.Tools.emplace_back(value);
    } else if (key == "firmware") {
      if (!once(firmware)) return fail("a second \"firmware\"");
      m.Firmware = value;
    } else if (key == "protected") {
      if (!once(protectedSeen)) return fail("a second \"protected\"");
      if (value != "yes" && value != "no") return fail("\"protected\" takes yes or no");
      m.ReadProtected = value == "yes";
    } else if (key == "file") {
      const std::vector<std::string_view> words = SplitBlanks(value);
      if (words.size() != 3) return fail("\"file\" takes a memory, a file name and a SHA-256");
      if (!IsWord(words[0])) return fail("the memory name is not one word");
      if (!IsPlainFileName(words[1]))
        return fail("\"" + std::string(words[1]) + "\" is not a plain file name");
      if (words[2].size() != 64 || !IsHexDigits(words[2]))
        return fail("the SHA-256 is not 64 hexadecimal digits");
      // A second entry for a memory would be hidden, as File returns the first match. The loop
      // below likewise keeps two memories from sharing one file.
      if (m.File(words[0]) != nullptr)
        return fail("memory \"" + std::string(words[0]) + "\" twice");
      for (const ManifestFile& f : m.Files) {
        if (f.Name == words[1]) return fail("file \"" + std::string(words[1]) + "\" twice");
      }
      m.Files.push_back({std::string(words[0]), std::string(words[1]), std::string(words[2])});
    } else {
      return fail("unknown line \"" + std::string(key) + "\"");
    }
  }
  // Faults found after the loop name the line after the last one: 10 for a file of nine lines.
  ++lineNumber;
  if (!ended) return fail("no \"end\" line; the file is cut short");
  // The other fields are optional: without a "protected" line ReadProtected stays false, and date,
  // tools and firmware stay empty.
  if (!family || !part || !signature)
    return fail("\"family\", \"part\" and \"signature\" are needed");
  if (m.Files.empty()) return fail("no \"file\" line");
  reading.Manifest = std::move(m);
  return reading;
}

}  // namespace qf
