// A running tool stopped by the keyboard's stop key or by the program's end, through a pipe
// that stands in for the terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>

#include "common/unique_fd.h"
#include "frontend/os/process_runner.h"

namespace qf {
namespace {

struct Keyboard {
  Keyboard() {
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
    Read = UniqueFd(fds[0]);
    Write = UniqueFd(fds[1]);
  }
  void Type(const std::string& bytes) const {
    EXPECT_EQ(::write(Write.Get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  bool Drained() const {
    char c;
    return ::read(Read.Get(), &c, 1) < 0 && errno == EAGAIN;
  }
  UniqueFd Read, Write;
};

// Runs script; once it has printed "ready", types keys (each a read of its own).
RunResult RunTyping(const std::string& script, const Keyboard& keyboard,
                    const std::vector<std::string>& keys, StopControl stop, std::string& seen) {
  stop.KeyboardFd = keyboard.Read.Get();
  bool typed = false;
  return RunProcess(
      {"sh", "-c", script}, OutputMode::Merged,
      [&](std::string_view chunk) {
        seen += chunk;
        if (!typed && seen.find("ready") != std::string::npos) {
          typed = true;
          for (const std::string& k : keys) keyboard.Type(k);
        }
      },
      stop);
}

TEST(ProcessStop, StopKeyEndsAToolThatNeverEnds) {
  struct Case {
    const char* Key;
    bool Killed;
    const char* Script;
  };
  const Case cases[] = {
      {"\x1b", false, "echo ready; exec sleep 1000"},
      {"\x03", false, "echo ready; exec sleep 1000"},
      // Deaf to SIGTERM, and its child too: SIGKILL after the grace reaches the whole group.
      {"\x1b", true, "trap '' TERM; echo ready; while :; do sleep 1; done"},
  };
  for (const Case& c : cases) {
    Keyboard keyboard;
    std::string seen;
    StopControl stop;
    stop.Grace = std::chrono::milliseconds(300);
    int notices = 0;
    stop.OnStop = [&notices] { ++notices; };
    const RunResult r = RunTyping(c.Script, keyboard, {c.Key, c.Key}, stop, seen);
    EXPECT_TRUE(r.StopAsked) << c.Script;
    EXPECT_EQ(notices, 1) << c.Script;  // once, however often the key comes
    EXPECT_EQ(r.Killed, c.Killed) << c.Script;
    EXPECT_EQ(r.Signal, c.Killed ? SIGKILL : SIGTERM) << c.Script;
    EXPECT_EQ(r.ExitStatus, 128 + r.Signal) << c.Script;
  }
}

TEST(ProcessStop, OtherKeysAreDroppedAndTheToolRunsToItsEnd) {
  Keyboard keyboard;
  std::string seen;
  // Keys that are not the stop key change nothing: the tool ends by itself.
  const RunResult r = RunTyping("echo ready; sleep 0.2; echo done; exit 4", keyboard,
                                {"q", "\x1b[A", "\x1bx", "\r"}, {}, seen);
  EXPECT_FALSE(r.StopAsked);
  EXPECT_EQ(r.ExitStatus, 4);
  EXPECT_EQ(r.Signal, 0);
  EXPECT_EQ(seen, "ready\ndone\n");
  EXPECT_TRUE(keyboard.Drained());
}

TEST(ProcessStop, EndRequestStopsTheTool) {
  Keyboard keyboard;
  std::string seen;
  volatile std::sig_atomic_t end = 1;
  StopControl stop;
  stop.EndRequested = &end;
  const RunResult r = RunTyping("echo ready; exec sleep 1000", keyboard, {}, stop, seen);
  EXPECT_TRUE(r.StopAsked);
  EXPECT_EQ(r.Signal, SIGTERM);
}

TEST(ProcessStop, ATerminalThatHasGoneStopsTheTool) {
  Keyboard keyboard;
  keyboard.Write.Close();  // end of file on the keyboard, as a hung-up terminal gives
  std::string seen;
  const RunResult r = RunTyping("echo ready; exec sleep 1000", keyboard, {}, {}, seen);
  EXPECT_TRUE(r.StopAsked);
  EXPECT_EQ(r.Signal, SIGTERM);
}

}  // namespace
}  // namespace qf
