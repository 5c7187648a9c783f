// Runs the real hexmulen and the pseudo-terminal adapter as child processes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace hexmulen::e2e {

// A fresh directory under /tmp, removed at the end.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// The fake adapter, started with the given options; stopped with SIGTERM.
class FakeAdapter {
 public:
  explicit FakeAdapter(std::vector<std::string> options);
  ~FakeAdapter();
  FakeAdapter(const FakeAdapter&) = delete;
  FakeAdapter& operator=(const FakeAdapter&) = delete;
  const std::string& Path() const { return path_; }
  // Ends it and waits, so that its --save and --log files are complete.
  void Stop();

 private:
  pid_t pid_ = -1;
  std::string path_;
};

struct RunResult {
  int status = -1;  // exit status, or -1 when it had to be killed
  std::string out;
  std::string err;
  std::vector<std::string> OutLines() const;
};

struct RunOptions {
  bool outOnTerminal = false;  // stdout on a pseudo-terminal instead of a pipe
  bool closeOut = false;       // started with descriptor 1 closed
  bool closeErr = false;       // started with descriptor 2 closed
  // When set, the file that gets the time of every byte hexmulen writes to the port, taken in
  // hexmulen itself (the adapter log's line format).
  std::string writeClock{};
};

// Runs hexmulen with the words.
RunResult RunHexmulen(const std::vector<std::string>& args, RunOptions options = {});

struct LoggedByte {
  std::int64_t ns;
  char byte;
};
std::vector<LoggedByte> ReadAdapterLog(const std::string& path);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);

}  // namespace hexmulen::e2e
