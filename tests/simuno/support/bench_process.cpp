/*
 * Starts the bench as a child process, takes its port name from the "PTY " line it prints, and
 * gives it a fresh temporary folder for its dumps. The dump readers open files in that folder, so
 * they must be used while this object lives, and a missing file gives an empty result. Destruction
 * lets go of the child before it deletes the folder.
 */
#include "bench_process.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace simuno_test {

BenchProcess::BenchProcess(const std::string& firmware, const std::string& target, double maxSeconds,
                           const std::vector<std::string>& extraArgs) {
  std::string pattern = (std::filesystem::temp_directory_path() / "simuno-test-XXXXXX").string();
  // mkdtemp fills in the X characters in place, so the string must be writable. On failure
  // dumpDir_ stays empty.
  if (mkdtemp(pattern.data())) {
    dumpDir_ = pattern;
  }
  std::vector<std::string> argv{SIMUNO_BENCH, "--fw", firmware, "--target", target, "--max-seconds",
                                std::to_string(maxSeconds), "--dump", dumpDir_};
  argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
  process_ = std::make_unique<ChildProcess>(argv);
  // Without this line in 10 seconds, port_ stays empty.
  if (auto line = process_->waitForLine("PTY ", std::chrono::seconds(10))) {
    port_ = line->substr(4);
  }
}

BenchProcess::~BenchProcess() {
  process_.reset();
  if (!dumpDir_.empty()) {
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(dumpDir_, ignored);
  }
}

std::optional<int> BenchProcess::stop(std::chrono::milliseconds timeout) {
  process_->signal(SIGTERM);
  return process_->waitExit(timeout);
}

std::vector<std::uint8_t> BenchProcess::dumpedFlash() const {
  std::ifstream file(dumpDir_ + "/flash.bin", std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string BenchProcess::dumpedText(const std::string& name) const {
  std::ifstream file(dumpDir_ + "/" + name);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace simuno_test
