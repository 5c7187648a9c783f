#include "tests/support/bench_process.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace qf::test {

BenchProcess::BenchProcess(const std::string& firmware, const std::string& target, double maxSeconds,
                           const std::vector<std::string>& extraArgs) {
  std::vector<std::string> argv{SIMUNO_BENCH, "--fw", firmware, "--target", target, "--max-seconds",
                                std::to_string(maxSeconds), "--dump", dumpDir_.Path()};
  argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
  process_ = std::make_unique<ChildProcess>(argv);
  if (auto line = process_->WaitForLine("PTY ", std::chrono::seconds(10))) {
    port_ = line->substr(4);
  }
}

// The bench ends before its dump folder goes.
BenchProcess::~BenchProcess() { process_.reset(); }

std::optional<int> BenchProcess::Stop(std::chrono::milliseconds timeout) {
  process_->Signal(SIGTERM);
  return process_->WaitExit(timeout);
}

std::vector<std::uint8_t> BenchProcess::DumpedFlash() const {
  std::ifstream file(dumpDir_.File("flash.bin"), std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string BenchProcess::DumpedText(const std::string& name) const {
  std::ifstream file(dumpDir_.File(name));
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace qf::test
