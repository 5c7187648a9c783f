// The real quillpic (started by its ardpicprog name where the front end would) against the
// programmer stand-in on a pseudo-terminal.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "common/temp_folder.h"
#include "common/unique_fd.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/pic_host_tool.h"

namespace qf::test {
namespace {

using namespace std::chrono_literals;

// QUILLPIC_DIR must be a string literal supplied by the build. Messages keep the "quillpic:"
// prefix even when the tool is started as ardpicprog, so the tests below can expect the same text
// from both names.
const std::string kQuillpic = std::string(QUILLPIC_DIR) + "/quillpic";
const std::string kArdpicprog = std::string(QUILLPIC_DIR) + "/ardpicprog";

// The stand-in, with a log of the commands it was sent.
class FakeProgrammer {
 public:
  FakeProgrammer(const qf::TempFolder& folder, std::vector<std::string> options)
      : log_(folder.File("fake.log")) {
    options.insert(options.begin(), FAKE_PIC_PROGRAMMER);
    options.insert(options.end(), {"--log", log_});
    process_ = std::make_unique<ChildProcess>(options);
    const auto line = process_->WaitForLine("PTY ", 10s);
    if (line) port_ = line->substr(4);
  }
  ~FakeProgrammer() {
    process_->Signal(SIGTERM);
    process_->WaitExit(10s);
  }
  const std::string& Port() const { return port_; }
  std::vector<std::string> Commands() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(log_));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The last command logged, once it is `line` or after `timeout`: a run that did not wait for
  // an answer may end before the stand-in has logged what it sent last.
  std::string LastCommand(const std::string& line, std::chrono::milliseconds timeout = 10s) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
      const auto lines = Commands();
      const std::string last = lines.empty() ? "" : lines.back();
      if (last == line || std::chrono::steady_clock::now() > deadline) return last;
      std::this_thread::sleep_for(20ms);
    }
  }
  bool Received(const std::string& line) const {
    const auto lines = Commands();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

 private:
  std::string log_;
  std::string port_;
  std::unique_ptr<ChildProcess> process_;
};

// Runs the tool; no run may hang a test.
PicToolRun RunTool(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& environment = {}) {
  return RunPicTool(program, args, 45s, environment);
}

const std::vector<std::pair<std::uint32_t, std::uint16_t>> kConfig = {{0x2007, 0x3F17}};

// Only what the bench cannot make: an erase long enough for PENDING answers, version queries
// left unanswered or answered by another protocol, a paced line cut by a signal, and a port
// held by another program. Every chip, device choice, refusal and image check runs against the
// firmware on the bench (tests/pic16f/host_tool_test.cpp).

// An erase of 1.2 s answers PENDING twice before OK; the tool waits through them.
TEST(QuillpicE2e, PendingWhileErasingThenReadBackEqual) {
  qf::TempFolder folder("quillpic-test");
  FakeProgrammer fake(folder, {"--erase-ms", "1200"});
  ASSERT_FALSE(fake.Port().empty());
  const PicWords image = FullImage(2048, 128, kConfig);
  WriteFile(folder.File("in.hex"), PicWordsToHex(image));

  const PicToolRun write =
      RunTool(kArdpicprog, PicWriteLine("", fake.Port(), folder.File("in.hex")));
  ASSERT_EQ(write.Status, 0) << write.Out << write.Err;
  const PicToolRun read =
      RunTool(kArdpicprog, PicReadLine("", fake.Port(), folder.File("out.hex")));
  ASSERT_EQ(read.Status, 0) << read.Out << read.Err;

  EXPECT_EQ(PicWordsFromHex(ReadFile(folder.File("out.hex"))), AsRead(image));
  EXPECT_TRUE(fake.Received("CMD ERASE"));
  EXPECT_EQ(fake.LastCommand("CMD PWROFF"), "CMD PWROFF");
}

TEST(QuillpicE2e, InputFileProblemsStopBeforeThePort) {
  qf::TempFolder folder("quillpic-test");
  WriteFile(folder.File("checksum.hex"), ":02000000FF3FC0\n:02000200FF3FC0\n:00000001FF\n");
  WriteFile(folder.File("cut.hex"), ":02000000FF3FC0\n");
  WriteFile(folder.File("odd.hex"), ":0100000001FE\n:00000001FF\n");
  WriteFile(folder.File("large.hex"), std::string((1 << 20) + 1, '\n'));
  ::mkfifo(folder.File("fifo.hex").c_str(), 0600);
  const struct {
    std::string File;
    int Status;
    std::string Err;
  } cases[] = {
      {folder.File("checksum.hex"), 65,
       "quillpic: " + folder.File("checksum.hex") + " line 2: checksum mismatch\n"},
      {folder.File("cut.hex"), 65,
       "quillpic: " + folder.File("cut.hex") + ": no end-of-file record (the file is cut short)\n"},
      {folder.File("odd.hex"), 65,
       "quillpic: " + folder.File("odd.hex") +
           " line 1: a data record must hold whole 16-bit words at an even address\n"},
      {folder.File("missing.hex"), 66,
       "quillpic: cannot read " + folder.File("missing.hex") + ": No such file or directory\n"},
      {folder.Path(), 66, "quillpic: cannot read " + folder.Path() + ": Is a directory\n"},
      {folder.File("fifo.hex"), 66,
       "quillpic: cannot read " + folder.File("fifo.hex") + ": not a regular file\n"},
      {folder.File("large.hex"), 66,
       "quillpic: cannot read " + folder.File("large.hex") + ": larger than 1048576 bytes\n"},
      {folder.File("\x1b[2Jx.hex"), 66,
       "quillpic: cannot read " + folder.File("\\x1B[2Jx.hex") + ": No such file or directory\n"},
  };
  for (const auto& c : cases) {
    const PicToolRun result = RunTool(kArdpicprog, PicWriteLine("", "/nonexistent-port", c.File));
    EXPECT_EQ(result.Status, c.Status) << c.Err;
    EXPECT_EQ(result.Err, c.Err);
  }
}

TEST(QuillpicE2e, PortProblemsGiveTheReason) {
  qf::TempFolder folder("quillpic-test");
  WriteFile(folder.File("plain"), "");
  FakeProgrammer fake(folder, {});
  // Another program holds the port.
  qf::UniqueFd holder(::open(fake.Port().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  ASSERT_EQ(::flock(holder.Get(), LOCK_EX | LOCK_NB), 0);
  const struct {
    std::string Port;
    std::string Reason;
  } cases[] = {
      {"/nonexistent-port",
       "No such file or directory (is the Arduino plugged in, and is this its port?)"},
      {"/dev/null", "it is not a serial port (not a terminal device)"},
      {folder.File("plain"), "it is not a serial port (not a terminal device)"},
      {fake.Port(), "the port is busy: another program is using it"},
  };
  for (const auto& c : cases) {
    const PicToolRun result = RunTool(kQuillpic, {"-p", c.Port, "-o", folder.File("out.hex")});
    EXPECT_EQ(result.Status, 74);
    EXPECT_EQ(result.Err, "quillpic: cannot use serial port " + c.Port + ": " + c.Reason + "\n");
  }
}

TEST(QuillpicE2e, FindingTheProgrammer) {
  const struct {
    std::vector<std::string> FakeOptions;
    int Status;
    const char* Err;
  } cases[] = {
      {{"--ignore-queries", "2"}, 0, ""},  // an Arduino still in its boot loader
      {{"--version-reply", "ProgramPIC 2.0"},
       74,
       "quillpic: did not find a compatible PIC programmer on PORT: the programmer speaks another "
       "protocol version (\"ProgramPIC 2.0\")\n"},
      {{"--ignore-queries", "99"},
       74,
       "quillpic: did not find a compatible PIC programmer on PORT: no programmer answered the "
       "version query\n"},
  };
  for (const auto& c : cases) {
    qf::TempFolder folder("quillpic-test");
    FakeProgrammer fake(folder, c.FakeOptions);
    const PicToolRun result = RunTool(kQuillpic, {"-p", fake.Port()});
    EXPECT_EQ(result.Status, c.Status) << result.Err;
    std::string err = c.Err;
    if (const auto at = err.find("PORT"); at != std::string::npos) err.replace(at, 4, fake.Port());
    EXPECT_EQ(result.Err, err);
    EXPECT_EQ(fake.LastCommand("CMD PWROFF"), "CMD PWROFF");
  }
}

TEST(QuillpicE2e, UsageHelpAndVersion) {
  const struct {
    std::vector<std::string> Args;
    int Status;
    const char* OutStart;
    const char* ErrStart;
  } cases[] = {
      {{"--help"}, 0, "Usage: quillpic [options]\n", ""},
      {{"--version"}, 0, "quillpic ", ""},
      {{"--speed", "1234", "-p", "/nonexistent-port"},
       64,
       "",
       "quillpic: --speed 1234 is not one of"},
      {{"--burn", "-p", "/nonexistent-port"},
       64,
       "",
       "quillpic: --burn needs an input file (-i FILE)\n"},
      {{"-o"}, 64, "", "quillpic: option -o needs a value\n"},
  };
  for (const auto& c : cases) {
    const PicToolRun result = RunTool(kArdpicprog, c.Args);
    EXPECT_EQ(result.Status, c.Status) << c.ErrStart;
    EXPECT_TRUE(result.Out.starts_with(c.OutStart)) << result.Out;
    EXPECT_TRUE(result.Err.starts_with(c.ErrStart)) << result.Err;
  }
}

// Ctrl-C, SIGTERM or a hang-up in the middle of a write: the open transfer gets its
// zero-length packet before PWROFF, so no programmer takes PWROFF as a packet.
TEST(QuillpicE2e, InterruptedWriteEndsItsTransferBeforePoweringOff) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    qf::TempFolder folder("quillpic-test");
    FakeProgrammer fake(folder, {"--baud", "9600"});
    WriteFile(folder.File("in.hex"), PicWordsToHex(FullImage(2048, 128, kConfig)));
    ChildProcess run(
        {kArdpicprog, "--erase", "--burn", "-p", fake.Port(), "-i", folder.File("in.hex")});
    ASSERT_TRUE(run.WaitForLine("Burning program memory", 30s)) << run.Output();
    std::this_thread::sleep_for(300ms);
    run.Signal(signal);
    EXPECT_EQ(run.WaitExit(30s), 74) << signal;
    EXPECT_NE(run.Output().find("interrupted"), std::string::npos) << run.Output();
    EXPECT_EQ(fake.LastCommand("CMD PWROFF", 20s), "CMD PWROFF");
    const auto lines = fake.Commands();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 2], "END") << signal;
    EXPECT_TRUE(lines[lines.size() - 3].starts_with("PKT ")) << lines[lines.size() - 3];
  }
}

TEST(QuillpicE2e, InterruptedRunStillPowersOffAndKeepsTheOldOutput) {
  qf::TempFolder folder("quillpic-test");
  // A slow line, so the read is surely still running when Ctrl-C comes.
  FakeProgrammer fake(folder, {"--baud", "9600"});
  WriteFile(folder.File("out.hex"), "old\n");
  // Started directly and not through RunTool, because the test has to send a signal while the run
  // is going on.
  ChildProcess run({kQuillpic, "-p", fake.Port(), "-o", folder.File("out.hex")});
  // Waiting for this line ensures that the signal arrives during the read and not while the port
  // is still being opened.
  ASSERT_TRUE(run.WaitForLine("Reading device.", 30s)) << run.Output();
  run.Signal(SIGINT);
  // An exit status of 74 means that the tool handled the signal and ended by itself.
  EXPECT_EQ(run.WaitExit(30s), 74);
  EXPECT_NE(run.Output().find("interrupted"), std::string::npos) << run.Output();
  // The programmer takes the command once it has sent all it was asked for.
  EXPECT_EQ(fake.LastCommand("CMD PWROFF", 40s), "CMD PWROFF");
  // The old text must survive, so the existing file may not be truncated or replaced before a read
  // is complete.
  EXPECT_EQ(ReadFile(folder.File("out.hex")), "old\n");
}

}  // namespace
}  // namespace qf::test
