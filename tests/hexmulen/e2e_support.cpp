/*
 * Starts the adapter and the flasher as child processes and turns what they leave behind into
 * values a test can compare. A test creates a FakeAdapter, hands its Path() to RunHexmulen, calls
 * Stop() and then reads the saved files. ReadAdapterLog reads both the adapter's log and the write
 * clock's file, since the two share a line format.
 */
#include "tests/hexmulen/e2e_support.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace hexmulen::test {
namespace {

// No run may hang a test.
constexpr auto kRunLimit = std::chrono::seconds(45);

std::vector<std::string> AdapterCommand(const std::vector<std::string>& options) {
  std::vector<std::string> argv{FAKE_ADAPTER_PATH};
  argv.insert(argv.end(), options.begin(), options.end());
  return argv;
}

}  // namespace

FakeAdapter::FakeAdapter(const std::vector<std::string>& options)
    : process_(AdapterCommand(options)) {
  // The first line names the pseudo-terminal.
  const auto line = process_.WaitForLine("PTY ", std::chrono::seconds(10));
  if (!line) throw std::runtime_error("fake adapter did not start: '" + process_.Output() + "'");
  // Drops the four characters "PTY ", so "PTY /dev/pts/5" leaves "/dev/pts/5".
  path_ = line->substr(4);
}

void FakeAdapter::Stop() {
  process_.Signal(SIGTERM);
  process_.WaitExit(std::chrono::seconds(10));
}

std::vector<std::string> RunResult::OutLines() const {
  std::vector<std::string> lines;
  std::istringstream in(Out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

RunResult RunHexmulen(const std::vector<std::string>& args, qf::test::ChildOptions options) {
  std::vector<std::string> argv{HEXMULEN_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  options.SeparateError = true;
  qf::test::ChildProcess hexmulen(argv, options);
  const auto status = hexmulen.WaitExit(kRunLimit);
  return {status.value_or(-1), hexmulen.Output(), hexmulen.ErrorOutput()};
}

std::vector<std::string> WriteClock(const std::string& file) {
  return {std::string("LD_PRELOAD=") + WRITE_CLOCK_PATH, "QF_WRITE_CLOCK=" + file};
}

std::vector<LoggedByte> ReadAdapterLog(const std::string& path) {
  std::vector<LoggedByte> log;
  // A file that cannot be opened gives an empty log, and reading stops at the first line that does
  // not parse.
  std::ifstream in(path);
  std::int64_t ns;
  std::string hex;
  while (in >> ns >> hex) log.push_back({ns, static_cast<char>(std::stoi(hex, nullptr, 16))});
  return log;
}

}  // namespace hexmulen::test
