// How fast the command runner takes a tool's output, against a plain read of the same pipe.
// Prints figures; it asserts nothing.
//
// Usage: capture_bench [megabytes]   (default 50; lines of 80 characters)
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "frontend/core/run_and_capture.h"
#include "frontend/os/posix_platform.h"
#include "frontend/os/process_runner.h"

namespace {

double Seconds(const std::chrono::steady_clock::time_point& start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char* argv[]) {
  const long megabytes = argc > 1 ? std::atol(argv[1]) : 50;
  const std::string file = "/tmp/quillforge-capture-bench.txt";
  {
    std::ofstream out(file, std::ios::binary);
    const std::string line = std::string(79, 'x') + "\n";
    for (long written = 0; written < megabytes * 1000 * 1000; written += 80) out << line;
  }
  const long before = PeakKiB();

  // Baseline: the same tool, its output read from the pipe and thrown away.
  auto start = std::chrono::steady_clock::now();
  std::size_t bytes = 0;
  qf::RunProcess({"cat", file}, qf::OutputMode::Merged,
                 [&bytes](std::string_view chunk) { bytes += chunk.size(); });
  const double raw = Seconds(start);

  start = std::chrono::steady_clock::now();
  qf::MessageLog log;
  int status = 0;
  qf::CommandLine command;
  command.Fixed("cat ").Value(file);
  qf::PosixPlatform platform;
  qf::RunAndCapture(platform, command, log, status);
  const double captured = Seconds(start);
  ::unlink(file.c_str());

  std::printf("output          %ld MB in 80-character lines (%zu bytes)\n", megabytes, bytes);
  std::printf("plain pipe read %.3f s\n", raw);
  std::printf("RunAndCapture   %.3f s  (ratio %.2f)\n", captured, captured / raw);
  std::printf("lines kept      %zu (log limit)\n", log.Count());
  std::printf("peak memory     %ld KiB (%ld KiB before the runs)\n", PeakKiB(), before);
  return status;
}
