// The real hexmulen and the pseudo-terminal adapter, run as child processes for the
// end-to-end tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/files.h"

namespace hexmulen::test {

// The fake adapter, started with the given options; ended with SIGTERM.
class FakeAdapter {
 public:
  explicit FakeAdapter(const std::vector<std::string>& options);
  const std::string& Path() const { return path_; }
  // Ends it and waits, so that its --save and --log files are complete.
  void Stop();

 private:
  qf::test::ChildProcess process_;
  std::string path_;
};

struct RunResult {
  int Status = -1;  // exit status, or -1 when it had to be killed
  std::string Out;
  std::string Err;
  std::vector<std::string> OutLines() const;
};

// Runs hexmulen with the words; its stdout and stderr are kept apart.
RunResult RunHexmulen(const std::vector<std::string>& args, qf::test::ChildOptions options = {});

// Environment entries that make hexmulen write the time of every byte it sends to the port
// into the file (the adapter log's line format). The times are taken inside hexmulen.
std::vector<std::string> WriteClock(const std::string& file);

struct LoggedByte {
  std::int64_t Ns;
  char Byte;
};
std::vector<LoggedByte> ReadAdapterLog(const std::string& path);

using qf::test::ReadFile;
using qf::test::WriteFile;

}  // namespace hexmulen::test
