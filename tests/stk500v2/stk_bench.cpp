/*
 * Gives the STK500v2 tests a bench running the project's firmware, a way to run host tools under a
 * time limit, and scratch files for those tools. The bench calls pass through to one BenchProcess,
 * and dumps are read from its folder after Stop().
 */
#include "stk_bench.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/support/child_process.h"

namespace qf::test {

StkBench::StkBench(const std::string& part, double maxSeconds,
                   const std::vector<std::string>& extraArgs)
    : bench_(STK500V2_FIRMWARE, part, maxSeconds, extraArgs) {}

bool StkBench::Stop() { return bench_.Stop() == 0; }

std::vector<std::uint8_t> StkBench::DumpedFile(const std::string& name) const {
  std::ifstream file(bench_.DumpDir() + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

ToolRun RunCommand(const std::vector<std::string>& words, std::chrono::seconds limit) {
  ChildProcess tool(words);
  ToolRun run;
  // Wait first, copy after: WaitExit gathers the output, including the last of it once the tool
  // ends.
  run.ExitStatus = tool.WaitExit(limit);
  run.Output = tool.Output();
  return run;  // a tool still running is killed by ChildProcess
}

ToolRun RunCommandLine(const std::string& commandLine, std::chrono::seconds limit) {
  std::vector<std::string> words;
  std::istringstream text(commandLine);
  // Quotes mean nothing here: "a b" in quotes becomes two words, each with its quote mark.
  for (std::string word; text >> word;) words.push_back(word);
  return RunCommand(words, limit);
}

TempFile::TempFile(const std::string& name, const std::string& contents)
    : path_(folder_.File(name)) {
  // With no contents nothing is written, and the path just names a place for a tool's output.
  if (!contents.empty()) std::ofstream(path_, std::ios::binary) << contents;
}

std::string TempFile::Read() const {
  std::ifstream file(path_, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace qf::test
