#include "stk_bench.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/support/child_process.h"

namespace qf::test {

StkBench::StkBench(const std::string& part, double maxSeconds)
    : bench_(STK500V2_FIRMWARE ".elf", part, maxSeconds) {}

bool StkBench::Stop() { return bench_.Stop() == 0; }

std::vector<std::uint8_t> StkBench::dumpedFile(const std::string& name) const {
  std::ifstream file(bench_.DumpDir() + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

ToolRun runCommandLine(const std::string& commandLine, std::chrono::seconds limit) {
  std::vector<std::string> argv;
  std::istringstream words(commandLine);
  for (std::string word; words >> word;) argv.push_back(word);
  qf::test::ChildProcess tool(argv);
  ToolRun run;
  run.exitStatus = tool.WaitExit(limit);
  run.output = tool.Output();
  return run;  // a tool still running is killed by ChildProcess
}

TempFile::TempFile(const std::string& name, const std::string& contents) {
  std::string pattern = (std::filesystem::temp_directory_path() / "stk500v2-test-XXXXXX").string();
  if (mkdtemp(pattern.data())) dir_ = pattern;
  path_ = dir_ + "/" + name;
  if (!contents.empty()) std::ofstream(path_, std::ios::binary) << contents;
}

TempFile::~TempFile() {
  std::error_code ignored;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

std::string TempFile::Read() const {
  std::ifstream file(path_, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace qf::test
