/*
 * Turns a finished job into one tab-separated record line. DescribeJob works out dialog, part and
 * file from the command's words, JobVerdict words the ending, and JobRecordLine joins them with
 * time, checksum and duration. A label held by a living JobLabelScope overrides the dialog guessed
 * from the tool, because the command alone cannot tell which job started it.
 */
#include "frontend/core/job_record.h"

namespace qf {

namespace {

// One label for the whole process; the scopes save and restore it, so nested ones must end in
// reverse order.
std::string& Label() {
  static std::string label;
  return label;
}

bool StartsWith(std::string_view text, std::string_view head) {
  return text.substr(0, head.size()) == head;
}

// The file of avrdude's "-U memory:op:file:format": between the second and the last colon.
std::string UploadFile(std::string_view spec) {
  const std::size_t first = spec.find(':');
  if (first == std::string_view::npos) return {};
  const std::size_t second = spec.find(':', first + 1);
  if (second == std::string_view::npos) return {};
  const std::size_t last = spec.rfind(':');
  // "flash:w:C:/a.hex:i" gives "C:/a.hex", since colons inside the path lie between the second and
  // the last. With only two colons the rest of the text is the file.
  const std::string_view file =
      last > second ? spec.substr(second + 1, last - second - 1) : spec.substr(second + 1);
  // A dash or a literal such as 0xe2 is no file, so nothing is recorded.
  if (file == "-" || StartsWith(file, "0x")) return {};
  return std::string(file);
}

std::string Clean(std::string_view field) {
  // An empty field becomes "-", and tabs or line breaks become spaces, so a record keeps its seven
  // columns on one line.
  std::string text(field.empty() ? std::string_view{"-"} : field);
  for (char& c : text) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

}  // namespace

JobLabelScope::JobLabelScope(std::string label) : previous_(std::move(Label())) {
  Label() = std::move(label);
}
JobLabelScope::~JobLabelScope() { Label() = std::move(previous_); }

const std::string& CurrentJobLabel() { return Label(); }

JobSubject DescribeJob(const std::vector<std::string>& words) {
  JobSubject subject;
  if (words.empty()) return subject;
  const std::string& tool = words.front();
  if (tool == "avrdude") {
    bool fuses = false, flash = false, installer = false;
    for (std::size_t i = 1; i < words.size(); ++i) {
      const std::string& w = words[i];
      const bool hasNext = i + 1 < words.size();
      if (w == "-p" && hasNext) subject.Part = words[i + 1];
      if (w == "-c" && hasNext && words[i + 1] == "arduino") installer = true;
      if (w == "-U" && hasNext) {
        const std::string& spec = words[i + 1];
        if (StartsWith(spec, "flash:")) flash = true;
        if (StartsWith(spec, "lfuse:") || StartsWith(spec, "hfuse:") ||
            StartsWith(spec, "efuse:") || StartsWith(spec, "lock:")) {
          fuses = true;
        }
        // The first -U that names a file wins; fuse literals give an empty result and leave the
        // place open for a later one.
        if (subject.File.empty()) subject.File = UploadFile(spec);
      }
    }
    // The installer outranks flash and flash outranks fuses, so a command writing both lfuse and
    // flash counts as a flash job.
    subject.Dialog = installer ? "Firmwares"
                     : flash   ? "F5 AVR flash"
                     : fuses   ? "F4 AVR fuses"
                               : "AVR";
  } else if (tool == "ardpicprog") {
    subject.Dialog = "F6 PIC flash";
    for (std::size_t i = 1; i + 1 < words.size(); ++i) {
      if (words[i] == "-d") subject.Part = words[i + 1];
      if (words[i] == "-i" || words[i] == "-o") subject.File = words[i + 1];
    }
  } else if (tool == "hexmuleide") {
    subject.Dialog = "F7 MCS flash";
    if (words.size() > 3) subject.File = words[3];
  } else {
    subject.Dialog = tool;
  }
  if (!CurrentJobLabel().empty()) subject.Dialog = CurrentJobLabel();
  return subject;
}

std::string JobVerdict(int exitStatus, bool started) {
  if (!started) return "not started";
  // Statuses 129 to 192 are read as signals: 137 becomes "signal 9", while 193 stays "exit 193".
  if (exitStatus > 128 && exitStatus < 128 + 65)
    return "signal " + std::to_string(exitStatus - 128);
  return "exit " + std::to_string(exitStatus);
}

std::string JobRecordLine(std::string_view time, const JobSubject& subject, std::string_view sha256,
                          std::string_view verdict, double seconds) {
  // Rounds to tenths: 2.36 seconds becomes 24 tenths, printed "2.4". Zero or negative times print
  // "0.0".
  const long tenths = seconds > 0 ? static_cast<long>(seconds * 10 + 0.5) : 0;
  const std::string duration = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
  return Clean(time) + "\t" + Clean(subject.Dialog) + "\t" + Clean(subject.Part) + "\t" +
         Clean(subject.File) + "\t" + Clean(sha256) + "\t" + Clean(verdict) + "\t" + duration;
}

}  // namespace qf
