/*
 * Runs real shell commands and checks what reaches the log and which exit status comes back. Most
 * tests go through a small wrapper that supplies the POSIX platform, while the last two call
 * RunProcess directly and collect the raw chunks. Together they cover line splitting, signals,
 * programs that cannot start, very large output and children that outlive the shell.
 */
#include "frontend/core/run_and_capture.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "frontend/os/posix_platform.h"
#include "frontend/os/process_runner.h"

namespace qf {
namespace {

CommandLine Sh(const std::string& script) {
  CommandLine c;
  // The script goes in as a value so that it stays one argument despite its blanks; sh -c takes
  // only the next argument as the script.
  c.Fixed("sh -c ").Value(script);
  return c;
}

// The real platform: these tests run real processes.
void RunAndCapture(const CommandLine& command, MessageLog& log, int& status) {
  PosixPlatform platform;
  qf::RunAndCapture(platform, command, log, status);
}

std::vector<std::string> Lines(const MessageLog& log) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < log.Count(); ++i) lines.push_back(log.Line(i));
  return lines;
}

TEST(RunAndCapture, MergesOutputAndDropsEmptyLines) {
  MessageLog log;
  int status = -1;
  // CR LF counts as one line end and a lone CR as another, the blank line after "three" is
  // dropped, and "last" arrives although no line end follows it. "err" keeps its place because
  // both streams are merged in the order written.
  RunAndCapture(Sh("printf 'one\\r\\ntwo\\rthree\\n\\n'; echo err >&2; printf last"), log, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Lines(log), (std::vector<std::string>{"one", "two", "three", "err", "last"}));
}

TEST(RunAndCapture, ExitStatusesAndSignals) {
  struct Case {
    const char* Script;
    int Status;
  };
  // Death by a signal is reported the way shells do it, as 128 plus the signal number: SIGTERM
  // gives 143, SIGKILL 137. With $$ the shell kills itself, so the started process really ends by
  // the signal.
  for (const Case& c : {Case{"exit 0", 0}, Case{"exit 1", 1}, Case{"exit 42", 42},
                        Case{"kill -TERM $$", 128 + 15}, Case{"kill -KILL $$", 128 + 9}}) {
    MessageLog log;
    int status = -1;
    RunAndCapture(Sh(c.Script), log, status);
    EXPECT_EQ(status, c.Status) << c.Script;
  }
}

TEST(RunAndCapture, ToolWaitingForInputGetsEndOfFile) {
  MessageLog log;
  int status = -1;
  // At end of file read fails with status 1 and leaves the variable empty, hence "got [] 1". An
  // inherited terminal would make it wait for a key instead.
  RunAndCapture(Sh("read line; echo \"got [$line] $?\""), log, status);
  EXPECT_EQ(Lines(log), (std::vector<std::string>{"got [] 1"}));
}

TEST(RunAndCapture, LongLinesAreCutAndQuotesMadePlain) {
  MessageLog log;
  int status = -1;
  RunAndCapture(Sh("head -c 300 /dev/zero | tr '\\0' x; echo; "
                   "printf '\\342\\200\\230word\\342\\200\\231\\n'"),
                log, status);
  ASSERT_EQ(log.Count(), 2u);
  EXPECT_EQ(log.Line(0), std::string(255, 'x'));
  EXPECT_EQ(log.Line(1), "'word'");
}

TEST(RunAndCapture, MissingProgramIsReportedNotFatal) {
  MessageLog log;
  int status = -1;
  CommandLine c;
  c.Fixed("no-such-tool-quillforge --version");
  RunAndCapture(c, log, status);
  EXPECT_EQ(status, 127);
  ASSERT_EQ(log.Count(), 1u);
  EXPECT_EQ(log.Line(0),
            "Error: cannot start \"no-such-tool-quillforge\": No such file or directory");

  MessageLog empty;
  RunAndCapture(CommandLine{}, empty, status);
  EXPECT_EQ(status, 127);
  EXPECT_EQ(empty.Line(0), "Error: cannot start \"\": empty command line");
}

TEST(RunAndCapture, NonExecutableFileIsReported) {
  MessageLog log;
  int status = -1;
  CommandLine c;
  c.Fixed("/etc/hostname");  // a text file: not a program
  RunAndCapture(c, log, status);
  EXPECT_EQ(status, 127);
  // Only the start is compared, since the reason after the colon is the system's text.
  EXPECT_EQ(log.Line(0).rfind("Error: cannot start \"/etc/hostname\": ", 0), 0u) << log.Line(0);
}

TEST(RunAndCapture, ManyMegabytesNeitherStallNorGrowMemory) {
  rusage before{};
  // ru_maxrss is a peak that never falls, so it has to be read before the run for the difference
  // to show the growth.
  getrusage(RUSAGE_SELF, &before);
  MessageLog log;
  int status = -1;
  // 40 MB in 80-character lines, and 8 MB without any line end.
  RunAndCapture(Sh("yes 0123456789012345678901234567890123456789012345678901234567890123456789"
                   "012345678 | head -c 40000000; head -c 8000000 /dev/zero | tr '\\0' y"),
                log, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(log.Count(), MessageLog::kSlots);
  // The 8 MB without a line end form one last line, which is cut to 255 bytes and lands in the
  // last slot.
  EXPECT_EQ(log.Line(299), std::string(255, 'y'));
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 20 * 1024);  // KiB: far below the output size
}

TEST(ProcessRunner, StderrOnlyDropsStandardOutput) {
  std::string seen;
  const RunResult r =
      RunProcess({"sh", "-c", "echo out; echo err >&2; exit 3"}, OutputMode::StderrOnly,
                 [&seen](std::string_view chunk) { seen += chunk; });
  EXPECT_EQ(r.ExitStatus, 3);
  EXPECT_EQ(seen, "err\n");
}

TEST(ProcessRunner, BackgroundChildHoldingThePipeDoesNotHang) {
  std::string seen;
  // The sleep inherits the write end of the pipe, so end of file would come only after 30 seconds.
  // The run has to end with the shell, not with the pipe.
  const RunResult r = RunProcess({"sh", "-c", "sleep 30 & echo started"}, OutputMode::Merged,
                                 [&seen](std::string_view chunk) { seen += chunk; });
  EXPECT_EQ(r.ExitStatus, 0);
  EXPECT_EQ(seen, "started\n");
}

}  // namespace
}  // namespace qf
