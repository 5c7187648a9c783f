// What the jobs need from the operating system: running a tool, a file check, the working
// directory and a temporary image file. The jobs make no system call themselves; the os library
// has the real platform, so the job sequences can be read, and tested, apart from it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qf {

enum class OutputMode {
  Merged,      // standard output and standard error on one pipe, in the order written
  StderrOnly,  // standard error alone; standard output is thrown away
};

struct RunResult {
  // The tool's exit status; 128 + n for a tool ended by signal n; 127 when it could not start.
  int ExitStatus = 0;
  // Why the tool could not be started, when it could not.
  std::optional<std::string> StartError;
  // The signal that ended the tool, 0 when it ended by itself.
  int Signal = 0;
  // The user asked for the tool to stop (SIGTERM sent); Killed: it did not end in time, so
  // SIGKILL followed.
  bool StopAsked = false;
  bool Killed = false;
};

using OutputSink = std::function<void(std::string_view)>;

// What a serial port's device file says before a tool tries it.
enum class PortState {
  Missing,       // no such file: unplugged, or another name
  NoPermission,  // there, but this user may not open it for reading and writing
  Present,       // there and open to this user (it may still be busy or not answer)
};

// A file in a private temporary folder, which is the working directory while the object lives;
// folder and file go away with it, and the old working directory comes back.
class TempImageFile {
 public:
  virtual ~TempImageFile() = default;
  virtual const std::string& Path() const = 0;
  // Each record followed by one line feed; empty when it worked, else the reason.
  virtual std::string Write(std::span<const std::string_view> records) = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Starts words[0] (searched on PATH unless it holds a "/") with the other words as arguments,
  // standard input at end-of-file, and waits until it has ended; its output is handed over in
  // chunks as it comes. While the tool is quiet, an empty chunk comes about every 50 ms, so the
  // caller can bring a display up to date between pieces of output. Where the platform has a
  // keyboard, its stop key (Esc, Ctrl+C) ends the tool: SIGTERM, then SIGKILL after a grace.
  virtual RunResult Run(const std::vector<std::string>& words, OutputMode mode,
                        const OutputSink& onOutput) = 0;

  // True for a file this user may read and write (what a tool that overwrites it needs). An
  // empty name is never a file.
  virtual bool IsOverwritable(const std::string& fileName) = 0;

  // Looks at a serial port's device file without opening it: opening resets the Arduino.
  virtual PortState CheckPort(const std::string& path) = 0;

  // Runs body with dir as the working directory and goes back afterwards. An empty dir, or one
  // that cannot be entered, leaves the working directory as it is.
  virtual void InDirectory(const std::string& dir, const std::function<void()>& body) = 0;

  // Null, with the reason in error, when no folder could be made.
  virtual std::unique_ptr<TempImageFile> CreateTempImageFile(std::string& error) = 0;
};

}  // namespace qf
