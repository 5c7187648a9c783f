// unoprobe PORT: which of our programmer firmwares runs on the Uno at PORT.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "unoprobe/firmware_probe.h"

namespace {

// Exit statuses, as the manual page lists them.
constexpr int kFound = 0;
constexpr int kNoAnswer = 1;
constexpr int kUsage = 2;
constexpr int kPortFailed = 3;

constexpr int kDefaultWaitMs = 250;

// Returns kUsage so that a bad command line can end with `return Usage()`; the help branch drops
// that value and exits 0.
int Usage(std::FILE* to = stderr) {
  std::fputs(
      "usage: unoprobe [-w MS] PORT\n"
      "Says which programmer firmware the Uno at PORT runs: \"stk500v2 1.0\", \"mcs51 1.0\",\n"
      "\"pic16f 1.0\", or \"none\" when none answered. -w: how long each probe waits (ms).\n",
      to);
  return kUsage;
}

}  // namespace

int main(int argc, char** argv) {
  int waitMs = kDefaultWaitMs;
  std::string port;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      Usage(stdout);
      return 0;
    }
    // A trailing -w with no value fails this test, falls to the dash branch below and gets the
    // usage text.
    if (arg == "-w" && i + 1 < argc) {
      const std::string_view value = argv[++i];
      // Parsing stops at the first non-digit, so "250ms" yields 250 with end at the 'm'; comparing
      // end with the end of the value rejects it.
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), waitMs);
      if (error != std::errc() || end != value.data() + value.size() || waitMs < 1 ||
          waitMs > 60000) {
        // The index has already moved on, so argv[i] is the value, not "-w".
        std::fprintf(stderr, "unoprobe: -w takes milliseconds from 1 to 60000, not \"%s\"\n",
                     argv[i]);
        return kUsage;
      }
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage();
    } else if (port.empty()) {
      port = arg;
    } else {
      return Usage();
    }
  }
  // Also catches an empty PORT argument, which leaves port empty.
  if (port.empty()) return Usage();
  std::optional<qf::PortProblem> problem;
  const auto found = qf::probe::ProbePort(port, std::chrono::milliseconds(waitMs), &problem);
  // Tested before found, so that a port failure exits with 3 and is not reported as "none".
  if (problem) {
    std::fprintf(stderr, "unoprobe: %s\n", problem->Text.c_str());
    return kPortFailed;
  }
  if (!found) {
    std::puts("none");
    return kNoAnswer;
  }
  std::printf("%s %s\n", found->Kind.c_str(), found->Version.c_str());
  return kFound;
}
