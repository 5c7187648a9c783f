/*
 * Starts the bench program as a child process and talks to it through signals and its printed
 * lines. The constructor passes the dump folder and clock file as arguments and learns the port
 * from the output. Pin reports are asked for by signal, picked out of the captured text and parsed
 * into maps. Dump files are read straight from the folder, so they are complete only after Stop().
 */
#include "tests/support/bench_process.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace qf::test {
namespace {

const std::string kPinsPrefix = "simuno: pins ";

}  // namespace

BenchProcess::BenchProcess(const std::string& firmware, const std::string& target,
                           double maxSeconds, const std::vector<std::string>& extraArgs) {
  const std::string clockFile = clockDir_.File("clock");
  std::vector<std::string> argv{
      SIMUNO_BENCH, "--target",      target,         "--max-seconds", std::to_string(maxSeconds),
      "--dump",     dumpDir_.Path(), "--clock-file", clockFile};
  if (!firmware.empty()) {
    // Goes in right behind the program name, ahead of --target.
    argv.insert(argv.begin() + 1, {"--fw", firmware});
  }
  argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
  process_ = std::make_unique<ChildProcess>(argv);
  // If the line does not come within 10 s, or the bench ends first, port_ stays empty and clock_
  // null, so a test checks Port() before it uses Clock().
  if (auto line = process_->WaitForLine("PTY ", std::chrono::seconds(10))) {
    port_ = line->substr(4);
    clock_ = std::make_unique<SimClock>(clockFile);  // created before the PTY line
  }
}

// The bench ends before its dump folder goes.
BenchProcess::~BenchProcess() { process_.reset(); }

std::optional<int> BenchProcess::Stop(std::chrono::milliseconds timeout) {
  process_->Signal(SIGTERM);
  return process_->WaitExit(timeout);
}

std::vector<std::string> BenchProcess::PinLines() const {
  std::vector<std::string> lines;
  // Only lines with their newline count, so a report that has half arrived is not parsed yet.
  const std::string& output = process_->Output();
  for (std::size_t start = 0, end; (end = output.find('\n', start)) != std::string::npos;
       start = end + 1) {
    if (output.compare(start, kPinsPrefix.size(), kPinsPrefix) == 0) {
      lines.push_back(output.substr(start, end - start));
    }
  }
  return lines;
}

PinStates BenchProcess::RequestPins() {
  // Counted before the signal, so that an older report is not taken for the answer: with two
  // reports already printed, lines[2] is the new one.
  const std::size_t before = PinLines().size();
  process_->Signal(SIGUSR1);
  const Deadline deadline(clock_.get(), std::chrono::seconds(1));
  while (!deadline.Passed()) {
    const std::vector<std::string> lines = PinLines();
    if (lines.size() > before) {
      return ParsePins(lines[before]);
    }
    if (process_->WaitExit(std::chrono::milliseconds(10))) {
      break;  // also takes in the output
    }
  }
  return {};
}

PinStates BenchProcess::LastPins() const {
  const std::vector<std::string> lines = PinLines();
  return lines.empty() ? PinStates{} : ParsePins(lines.back());
}

PinStates ParsePins(const std::string& line) {
  PinStates pins;
  // Takes a whole report line or just its pairs.
  std::istringstream words(line.rfind(kPinsPrefix, 0) == 0 ? line.substr(kPinsPrefix.size())
                                                           : line);
  for (std::string word; words >> word;) {
    const std::size_t equals = word.find('=');
    // The "sim" entry is no pin and is left out, as are words without "=": "sim=5 D10=low" gives
    // only D10.
    if (equals != std::string::npos && word.compare(0, equals, "sim") != 0) {
      pins[word.substr(0, equals)] = word.substr(equals + 1);
    }
  }
  return pins;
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

std::string TargetLines(const PinStates& pins) {
  std::string text;
  for (const char* line : {"D10", "D11", "D12", "D13"}) {
    const auto found = pins.find(line);
    // A line absent from the report shows as "?", so an empty report never passes for floating
    // lines.
    text += std::string(text.empty() ? "" : " ") + line + "=" +
            (found == pins.end() ? "?" : found->second);
  }
  return text;
}

std::string TargetLinesOnceFloating(BenchProcess& bench, std::chrono::milliseconds timeout) {
  const Deadline deadline(bench.Clock(), timeout);
  std::string lines;
  // The pins are requested before the deadline is looked at, so even a zero timeout gives one
  // reading.
  while ((lines = TargetLines(bench.RequestPins())) != kFloatingTargetLines && !deadline.Passed()) {
    std::this_thread::sleep_for(deadline.NextWait());
  }
  return lines;
}

}  // namespace qf::test
