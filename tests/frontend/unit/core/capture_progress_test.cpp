// What a screen sees of a tool while it runs, and that seeing it changes nothing afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frontend/core/job.h"
#include "frontend/core/run_and_capture.h"
#include "frontend/os/process_runner.h"
#include "tests/support/null_platform.h"

namespace qf {
namespace {

using Lines = std::vector<std::string>;

Lines LogLines(const MessageLog& log) {
  Lines lines;
  for (std::size_t i = 0; i < log.Count(); ++i) lines.push_back(log.Line(i));
  return lines;
}

// Hands the tool's output over in the pieces given, as a pipe might; empty pieces are the
// quiet ticks.
class ScriptedPlatform final : public NullPlatform {
 public:
  explicit ScriptedPlatform(std::vector<std::string> chunks, int status = 0)
      : chunks_(std::move(chunks)), status_(status) {}
  RunResult Run(const std::vector<std::string>&, OutputMode, const OutputSink& onOutput) override {
    for (const std::string& c : chunks_) onOutput(c);
    return {status_, std::nullopt};
  }

 private:
  std::vector<std::string> chunks_;
  int status_;
};

// avrdude with its output on a pipe: a progress bar grows on one line, then the line ends.
const std::vector<std::string> kAvrdudeRun = {"avrdude: AVR device initialized\nWriting | ",
                                              "###",
                                              "",
                                              "###\xE2\x80\x98",
                                              "",
                                              " | 100%\r\nnext",
                                              " line\n\xE2\x80\x99",
                                              "bye"};

TEST(CaptureProgress, ShowsEndedLinesAndTheGrowingLineAsTheyCome) {
  struct Seen {
    Lines Log;
    std::string Unfinished;
    bool operator==(const Seen&) const = default;
  };
  ScriptedPlatform platform(kAvrdudeRun, 3);
  MessageLog log;
  log.AddMessage("header");
  int status = -1;
  std::vector<Seen> seen;
  RunAndCapture(platform, CommandLine{}, log, status, {}, [&](std::string_view unfinished) {
    seen.push_back({LogLines(log), std::string(unfinished)});
  });

  const Lines first = {"header", "avrdude: AVR device initialized"};
  const Lines second = {"header", "avrdude: AVR device initialized", "Writing | ######' | 100%"};
  const std::vector<Seen> expected = {
      {first, "Writing | "},
      {first, "Writing | ###"},
      {first, "Writing | ###"},
      {first, "Writing | ######\xE2\x80\x98"},  // the screen makes the quote plain itself
      {first, "Writing | ######\xE2\x80\x98"},
      {second, "next"},
      {{second[0], second[1], second[2], "next line"}, "\xE2\x80\x99"},
      {{second[0], second[1], second[2], "next line"},
       "\xE2\x80\x99"
       "bye"},
  };
  EXPECT_EQ(seen, expected);

  // Afterwards the log and the status are those of a run nobody watched.
  MessageLog unwatched;
  unwatched.AddMessage("header");
  int unwatchedStatus = -1;
  ScriptedPlatform again(kAvrdudeRun, 3);
  RunAndCapture(again, CommandLine{}, unwatched, unwatchedStatus);
  EXPECT_EQ(LogLines(log), LogLines(unwatched));
  EXPECT_EQ(LogLines(log).back(), "'bye");
  EXPECT_EQ(status, 3);
  EXPECT_EQ(unwatchedStatus, 3);
}

TEST(CaptureProgress, QuietToolStillGivesTicks) {
  std::vector<std::string> chunks;
  const RunResult r = RunProcess({"sh", "-c", "printf a; sleep 0.4; echo b"}, OutputMode::Merged,
                                 [&chunks](std::string_view c) { chunks.emplace_back(c); });
  EXPECT_EQ(r.ExitStatus, 0);
  std::string all;
  for (const std::string& c : chunks) all += c;
  EXPECT_EQ(all,
            "a"
            "b\n");
  // The sleep: at least one tick between the piece with "a" and the one with "b".
  const auto a = std::find(chunks.begin(), chunks.end(), "a");
  ASSERT_NE(a, chunks.end());
  const auto b = std::find(a, chunks.end(), "b\n");
  ASSERT_NE(b, chunks.end());
  EXPECT_NE(std::find(a, b, ""), b);
}

}  // namespace
}  // namespace qf
