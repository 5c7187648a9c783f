// The lines that end a job, and the key that stops a tool.
#include "frontend/core/job_verdict.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/core/stop_key.h"

namespace qf {
namespace {

using Lines = std::vector<std::string>;

// Builds the result of a tool that did start: StartError and the stop flags keep their defaults.
// The status is not derived from the signal, so a case for a killed tool passes both, as in 128 +
// 9 = 137 with 9.
RunResult Ended(int status, int signal = 0) {
  RunResult r;
  r.ExitStatus = status;
  r.Signal = signal;
  return r;
}

TEST(JobVerdict, OneLineFromTheStatusAndTheSignal) {
  // With StartError set, the verdict says the tool could not be started and leaves the 127 out.
  RunResult notStarted = Ended(127);
  notStarted.StartError = "No such file or directory";
  struct Case {
    // The flag after the name is true for a job that writes the chip. After a signal it selects
    // the warning: a half-written chip for true, an incomplete file for false.
    JobAction Action;
    const char* Program;
    RunResult Result;
    // The verdict comes last, after any warning; the loop calls back() on this, so it must not be
    // empty.
    Lines Expected;
  };
  const Case cases[] = {
      {{"Writing flash", true},
       "avrdude",
       Ended(0),
       {"Writing flash done: avrdude ended with status 0"}},
      {{"Writing flash", true},
       "avrdude",
       Ended(1),
       {"Writing flash FAILED: avrdude ended with status 1"}},
      {{"Reading PIC", false},
       "ardpicprog",
       notStarted,
       {"Reading PIC FAILED: ardpicprog could not be started"}},
      {{"Writing MCS-51", true},
       "hexmuleide",
       Ended(128 + 9, 9),
       {"hexmuleide was ended by SIGKILL: the chip may be half written; write it again",
        "Writing MCS-51 FAILED: hexmuleide was ended by SIGKILL"}},
      {{"Reading flash", false},
       "avrdude",
       Ended(128 + 15, 15),
       {"avrdude was ended by SIGTERM: the file may be incomplete",
        "Reading flash FAILED: avrdude was ended by SIGTERM"}},
      {{"Writing PIC", true},
       "ardpicprog",
       Ended(128 + 40, 40),
       {"ardpicprog was ended by signal 40: the chip may be half written; write it again",
        "Writing PIC FAILED: ardpicprog was ended by signal 40"}},
      // A tool that ends with 143 by itself was not ended by a signal.
      {{"Writing flash", true},
       "avrdude",
       Ended(143),
       {"Writing flash FAILED: avrdude ended with status 143"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VerdictLines(c.Action, c.Program, c.Result), c.Expected) << c.Expected.back();
    // The flash dialogs show the verdict in one row of 57 columns.
    EXPECT_LE(c.Expected.back().size(), 57u) << c.Expected.back();
  }
}

// A signal alone is no stop from the keyboard: with Signal 15 but StopAsked unset there are no
// lines. The same result then gains one flag at a time, and Killed adds its line below the first.
TEST(JobVerdict, StopLinesSayWhatWasSent) {
  RunResult r = Ended(128 + 15, 15);
  EXPECT_TRUE(StopLines("avrdude", r).empty());
  r.StopAsked = true;
  EXPECT_EQ(StopLines("avrdude", r), (Lines{"Stopped from the keyboard: SIGTERM sent to avrdude"}));
  r.Killed = true;
  EXPECT_EQ(StopLines("avrdude", r), (Lines{"Stopped from the keyboard: SIGTERM sent to avrdude",
                                            "avrdude did not end on SIGTERM: SIGKILL sent"}));
}

TEST(JobVerdict, JumperHints) {
  const std::string fitAgain =
      "Fit jumper JP3 again: without it, opening the port restarts the Uno";
  const JobAction write{"Writing flash", true};
  // Removed turns the advice round: success asks for the jumper to be fitted again, and a
  // programmer that does not respond means it must come off.
  const JobAction install{"Installing firmware", true, JumperUse::Removed};
  struct Case {
    JobAction Action;
    std::vector<const char*> Output;
    RunResult Result;
    Lines Expected;
  };
  const Case cases[] = {
      {write, {"Device   : ?", "Target device did not answer..."}, Ended(1), {fitAgain}},
      {write, {"avrdude: stk500v2_ReceiveMessage(): timeout"}, Ended(1), {fitAgain}},
      {write,
       {"avrdude: stk500v2_getsync(): TIMEOUT communicating with programmer"},
       Ended(1),
       {fitAgain}},
      {write, {"avrdude: ser_open(): can't open device"}, Ended(1), {}},
      {write, {"a line that only mentions a timeout"}, Ended(1), {}},
      {write,
       {"avrdude: stk500v2_ReceiveMessage(): timeout"},
       Ended(0),
       {}},  // it worked after all
      {install, {}, Ended(0), {"Firmware installed: fit jumper JP3 again before the next job"}},
      {install,
       {"avrdude: stk500_recv(): programmer is not responding"},
       Ended(1),
       {"Jumper JP3 must be removed while a firmware is installed; fit it again after"}},
  };
  for (const Case& c : cases) {
    // A new object for each case, because For sees the output only through earlier Line calls; a
    // timeout kept from one case would give the next a false hint.
    ToolHints hints;
    for (const char* line : c.Output) hints.Line(line);
    EXPECT_EQ(hints.For(c.Action, c.Result), c.Expected)
        << (c.Output.empty() ? "" : c.Output.front());
  }
}

// Arrow and function keys also begin with the Esc byte, so Esc counts only when no other key's
// bytes follow it.
TEST(StopKey, EscAloneOrCtrlC) {
  struct Case {
    std::string Bytes;
    bool Stops;
  };
  // A hex escape takes in every hex digit after it: "\x1b[A" is three bytes, but "\x1bA" would not
  // be Esc and A.
  const Case cases[] = {
      {"\x1b", true},    {"\x03", true},    {"x\x03", true},     {"\x1b\x1b", true},
      {"\x1b[A", false}, {"\x1bx", false},  {"\x1b[15~", false}, {"q", false},
      {"", false},       {"\x1bOP", false}, {"\r", false},
  };
  // The size is printed because control bytes would not show legibly in a failure message.
  for (const Case& c : cases) EXPECT_EQ(IsStopKey(c.Bytes), c.Stops) << c.Bytes.size();
}

}  // namespace
}  // namespace qf
