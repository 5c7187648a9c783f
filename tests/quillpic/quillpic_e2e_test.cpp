// The real quillpic (started by its ardpicprog name where the front end would) against the
// programmer stand-in on a pseudo-terminal.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "common/temp_folder.h"
#include "common/unique_fd.h"
#include "tests/support/child_process.h"
#include "tests/support/intel_hex.h"

namespace {

using namespace std::chrono_literals;
using Words = std::map<std::uint32_t, std::uint16_t>;

const std::string kQuillpic = std::string(QUILLPIC_DIR) + "/quillpic";
const std::string kArdpicprog = std::string(QUILLPIC_DIR) + "/ardpicprog";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

bool Exists(const std::string& path) {
  struct stat info{};
  return ::lstat(path.c_str(), &info) == 0;
}

// Words as HEX text written by the test support's own writer, one run at a time.
std::string HexOf(const Words& words) {
  std::string text;
  for (auto it = words.begin(); it != words.end();) {
    const std::uint32_t start = it->first;
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t next = start; it != words.end() && it->first == next; ++it, ++next) {
      bytes.push_back(static_cast<std::uint8_t>(it->second));
      bytes.push_back(static_cast<std::uint8_t>(it->second >> 8));
    }
    std::string run = qf::test::ToIntelHex(start * 2, bytes);
    text += run.substr(0, run.size() - std::string(":00000001FF\n").size());
  }
  return text + ":00000001FF\n";
}

Words WordsOf(const std::string& hex) {
  Words words;
  for (const auto& [address, byte] : qf::test::FromIntelHex(hex)) {
    auto& word = words[address / 2];
    word = static_cast<std::uint16_t>(address % 2 ? (word & 0x00FF) | byte << 8 : (word & 0xFF00) | byte);
  }
  return words;
}

// The stand-in, with a log of the commands it was sent.
class FakeProgrammer {
 public:
  FakeProgrammer(const qf::TempFolder& folder, std::vector<std::string> options) : log_(folder.File("fake.log")) {
    options.insert(options.begin(), FAKE_PIC_PROGRAMMER);
    options.insert(options.end(), {"--log", log_});
    process_ = std::make_unique<qf::test::ChildProcess>(options);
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
  std::unique_ptr<qf::test::ChildProcess> process_;
};

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs `program` with a clean PIC_DEVICE/PIC_PORT (plus `environment`), stderr apart.
RunResult RunTool(const qf::TempFolder& folder, const std::string& program, const std::vector<std::string>& args,
              const std::vector<std::string>& environment = {}) {
  const std::string errFile = folder.File("stderr.txt");
  std::vector<std::string> argv = {"/bin/sh", "-c", "f=$1; shift; exec \"$@\" 2>\"$f\"", "sh", errFile,
                                   "/usr/bin/env", "-u", "PIC_DEVICE", "-u", "PIC_PORT"};
  argv.insert(argv.end(), environment.begin(), environment.end());
  argv.push_back(program);
  argv.insert(argv.end(), args.begin(), args.end());
  qf::test::ChildProcess child(argv);
  RunResult result;
  result.status = child.WaitExit(45s).value_or(-1);
  result.out = child.Output();
  result.err = ReadFile(errFile);
  return result;
}

// The front end's two command lines, split into words as its runner does.
std::vector<std::string> WriteLine(const std::string& device, const std::string& port, const std::string& file) {
  std::vector<std::string> args = {"--erase", "--burn", "--speed", "19200"};
  if (!device.empty()) args.insert(args.end(), {"-d", device});
  args.insert(args.end(), {"-p", port, "-i", file});
  return args;
}

std::vector<std::string> ReadLine(const std::string& device, const std::string& port, const std::string& file) {
  std::vector<std::string> args = {"--speed", "19200"};
  if (!device.empty()) args.insert(args.end(), {"-d", device});
  args.insert(args.end(), {"-p", port, "-o", file});
  return args;
}

struct Chip {
  std::uint32_t programWords;
  std::uint32_t dataBytes;
  std::uint32_t configLast;
};

// A whole image: every program word, every EEPROM byte, user IDs and configuration words.
Words FullImage(const Chip& chip) {
  Words words;
  for (std::uint32_t a = 0; a < chip.programWords; ++a) words[a] = static_cast<std::uint16_t>((a * 0x9E5 + 0x123) & 0x3FFF);
  for (std::uint32_t a = 0x2000; a < 0x2004; ++a) words[a] = static_cast<std::uint16_t>(0x10 + a - 0x2000);
  for (std::uint32_t a = 0x2007; a <= chip.configLast; ++a) words[a] = static_cast<std::uint16_t>(0x3F10 | (a & 0xF));
  for (std::uint32_t n = 0; n < chip.dataBytes; ++n) words[0x2100 + n] = static_cast<std::uint16_t>((n * 37 + 5) & 0xFF);
  return words;
}

TEST(QuillpicE2e, WriteThenReadBackEqual) {
  const struct {
    const char* chip;
    const char* dOption;  // "" for auto-detect
    Chip size;
    std::vector<std::string> fakeOptions;
  } cases[] = {
      {"pic16f628a", "pic16f628a", {2048, 128, 0x2007}, {}},
      {"pic16f628a", "", {2048, 128, 0x2007}, {"--erase-ms", "1200"}},  // PENDING while erasing
      {"pic16f84", "pic16f84", {1024, 64, 0x2007}, {}},
      {"pic16f877a", "", {8192, 256, 0x2007}, {}},
      {"pic16f887", "auto", {8192, 256, 0x2008}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.chip) + " -d " + c.dOption);
    qf::TempFolder folder("quillpic-test");
    std::vector<std::string> fakeOptions = {"--device", c.chip};
    fakeOptions.insert(fakeOptions.end(), c.fakeOptions.begin(), c.fakeOptions.end());
    FakeProgrammer fake(folder, fakeOptions);
    ASSERT_FALSE(fake.Port().empty());
    const Words image = FullImage(c.size);
    WriteFile(folder.File("in.hex"), HexOf(image));

    const RunResult write = RunTool(folder, kArdpicprog, WriteLine(c.dOption, fake.Port(), folder.File("in.hex")));
    ASSERT_EQ(write.status, 0) << write.out << write.err;
    const RunResult read = RunTool(folder, kArdpicprog, ReadLine(c.dOption, fake.Port(), folder.File("out.hex")));
    ASSERT_EQ(read.status, 0) << read.out << read.err;

    // What was written, plus the two reserved config words as the chip holds them; never the ID.
    Words expected = image;
    expected[0x2004] = expected[0x2005] = 0x3FFF;
    EXPECT_EQ(WordsOf(ReadFile(folder.File("out.hex"))), expected);
    EXPECT_TRUE(fake.Received("CMD ERASE"));
    EXPECT_EQ(fake.LastCommand("CMD PWROFF"), "CMD PWROFF");
  }
}

TEST(QuillpicE2e, DeviceChoiceAgainstTheSocket) {
  const struct {
    std::vector<std::string> fakeOptions;
    const char* dOption;
    int status;
    const char* out;
    const char* err;
  } cases[] = {
      {{"--device", "pic16f628a"}, "", 0, "Device pic16f628a, program memory: 2048 words, data memory: 128 bytes.\n", ""},
      {{"--device", "pic12f675"}, "auto", 0, "Device pic12f675, program memory: 1024 words, data memory: 128 bytes.\n", ""},
      {{"--device", "pic16f84"}, "pic16f84", 0, "Device pic16f84, program memory: 1024 words, data memory: 64 bytes.\n", ""},
      {{"--device", "pic16f84"}, "", 76, "", "Cannot autodetect: device in programmer does not have an identifier.\n"},
      {{"--device", "pic16f628a"}, "pic16f84a", 76, "", "Expecting pic16f84a but found pic16f628a.\n"},
      {{"--device", "pic16f84"}, "pic16f887a", 76, "", "Device pic16f887a is not supported by the programmer.\n"},
      {{"--empty"}, "", 76, "", "No device in the programmer or programming voltage is not available.\n"},
      {{"--empty"}, "pic16f628a", 76, "", "No device in the programmer or programming voltage is not available.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fakeOptions.back() + " -d " + c.dOption);
    qf::TempFolder folder("quillpic-test");
    FakeProgrammer fake(folder, c.fakeOptions);
    const RunResult result = RunTool(folder, kArdpicprog, ReadLine(c.dOption, fake.Port(), folder.File("out.hex")));
    EXPECT_EQ(result.status, c.status) << result.out << result.err;
    EXPECT_TRUE(result.out.starts_with(c.out)) << result.out;
    EXPECT_TRUE(result.err.starts_with(c.err)) << result.err;
    EXPECT_EQ(Exists(folder.File("out.hex")), c.status == 0);
    EXPECT_EQ(fake.LastCommand("CMD PWROFF"), "CMD PWROFF");
  }
  // A name the programmer does not know comes with its list, whatever chip is in the socket.
  for (const char* chip : {"pic16f84", "pic16f628a"}) {
    qf::TempFolder folder("quillpic-test");
    FakeProgrammer fake(folder, {"--device", chip});
    const RunResult result = RunTool(folder, kQuillpic, {"-d", "pic16f887a", "-p", fake.Port()});
    EXPECT_EQ(result.status, 76);
    EXPECT_NE(result.err.find("Device pic16f887a is not supported by the programmer.\nSupported devices:\n"
                              "pic12f675*, pic16f84, pic16f84a*, pic16f628a*, pic16f877a*, pic16f887*\n"
                              "* = autodetected\n"),
              std::string::npos)
        << result.err;
  }
}

TEST(QuillpicE2e, InputFileProblemsStopBeforeThePort) {
  qf::TempFolder folder("quillpic-test");
  WriteFile(folder.File("checksum.hex"), ":02000000FF3FC0\n:02000200FF3FC0\n:00000001FF\n");
  WriteFile(folder.File("cut.hex"), ":02000000FF3FC0\n");
  WriteFile(folder.File("odd.hex"), ":0100000001FE\n:00000001FF\n");
  WriteFile(folder.File("large.hex"), std::string((1 << 20) + 1, '\n'));
  ::mkfifo(folder.File("fifo.hex").c_str(), 0600);
  const struct {
    std::string file;
    int status;
    std::string err;
  } cases[] = {
      {folder.File("checksum.hex"), 65, "quillpic: " + folder.File("checksum.hex") + " line 2: checksum mismatch\n"},
      {folder.File("cut.hex"), 65, "quillpic: " + folder.File("cut.hex") + ": no end-of-file record (the file is cut short)\n"},
      {folder.File("odd.hex"), 65, "quillpic: " + folder.File("odd.hex") + " line 1: a data record must hold whole 16-bit words at an even address\n"},
      {folder.File("missing.hex"), 66, "quillpic: cannot read " + folder.File("missing.hex") + ": No such file or directory\n"},
      {folder.Path(), 66, "quillpic: cannot read " + folder.Path() + ": Is a directory\n"},
      {folder.File("fifo.hex"), 66, "quillpic: cannot read " + folder.File("fifo.hex") + ": not a regular file\n"},
      {folder.File("large.hex"), 66, "quillpic: cannot read " + folder.File("large.hex") + ": larger than 1048576 bytes\n"},
      {folder.File("\x1b[2Jx.hex"), 66, "quillpic: cannot read " + folder.File("\\x1B[2Jx.hex") + ": No such file or directory\n"},
  };
  for (const auto& c : cases) {
    const RunResult result = RunTool(folder, kArdpicprog, WriteLine("", "/nonexistent-port", c.file));
    EXPECT_EQ(result.status, c.status) << c.err;
    EXPECT_EQ(result.err, c.err);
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
    std::string port;
    std::string reason;
  } cases[] = {
      {"/nonexistent-port", "No such file or directory (is the Arduino plugged in, and is this its port?)"},
      {"/dev/null", "it is not a serial port (not a terminal device)"},
      {folder.File("plain"), "it is not a serial port (not a terminal device)"},
      {fake.Port(), "the port is busy: another program is using it"},
  };
  for (const auto& c : cases) {
    const RunResult result = RunTool(folder, kQuillpic, {"-p", c.port, "-o", folder.File("out.hex")});
    EXPECT_EQ(result.status, 74);
    EXPECT_EQ(result.err, "quillpic: cannot use serial port " + c.port + ": " + c.reason + "\n");
  }
}

TEST(QuillpicE2e, FindingTheProgrammer) {
  const struct {
    std::vector<std::string> fakeOptions;
    int status;
    const char* err;
  } cases[] = {
      {{"--ignore-queries", "2"}, 0, ""},  // an Arduino still in its boot loader
      {{"--version-reply", "ProgramPIC 2.0"}, 74, "quillpic: did not find a compatible PIC programmer on PORT: the programmer speaks another protocol version (\"ProgramPIC 2.0\")\n"},
      {{"--ignore-queries", "99"}, 74, "quillpic: did not find a compatible PIC programmer on PORT: no programmer answered the version query\n"},
  };
  for (const auto& c : cases) {
    qf::TempFolder folder("quillpic-test");
    FakeProgrammer fake(folder, c.fakeOptions);
    const RunResult result = RunTool(folder, kQuillpic, {"-p", fake.Port()});
    EXPECT_EQ(result.status, c.status) << result.err;
    std::string err = c.err;
    if (const auto at = err.find("PORT"); at != std::string::npos) err.replace(at, 4, fake.Port());
    EXPECT_EQ(result.err, err);
    EXPECT_EQ(fake.LastCommand("CMD PWROFF"), "CMD PWROFF");
  }
}

TEST(QuillpicE2e, ListDevicesEvenWithAnEmptySocket) {
  qf::TempFolder folder("quillpic-test");
  FakeProgrammer fake(folder, {"--empty"});
  // The port from the environment.
  const RunResult result = RunTool(folder, kQuillpic, {"--list-devices"}, {"PIC_PORT=" + fake.Port()});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "Devices the programmer supports:\n"
            "pic12f675*, pic16f84, pic16f84a*, pic16f628a*, pic16f877a*, pic16f887*\n"
            "* = autodetected\n");
  EXPECT_FALSE(fake.Received("CMD DEVICE"));
}

TEST(QuillpicE2e, ErasedChipSavesNothingWithSkipOnesAndNeverTheId) {
  qf::TempFolder folder("quillpic-test");
  FakeProgrammer fake(folder, {});
  RunResult result = RunTool(folder, kQuillpic, {"--erase", "--skip-ones", "-p", fake.Port(), "-o", folder.File("ones.hex")});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ReadFile(folder.File("ones.hex")), ":00000001FF\n");
  result = RunTool(folder, kQuillpic, {"-p", fake.Port(), "-o", folder.File("all.hex")});
  ASSERT_EQ(result.status, 0) << result.err;
  const Words all = WordsOf(ReadFile(folder.File("all.hex")));
  EXPECT_EQ(all.size(), 2048u + 7u + 128u);
  EXPECT_EQ(all.count(0x2006), 0u);
  EXPECT_EQ(all.at(0x2100), 0x00FF);
}

TEST(QuillpicE2e, CalibrationWordsOf12F675) {
  qf::TempFolder folder("quillpic-test");
  FakeProgrammer fake(folder, {"--device", "pic12f675"});
  // A dump of another chip: its OSCCAL and bandgap bits must not replace this chip's.
  Words image = FullImage({1024, 128, 0x2007});
  image[0x3FF] = 0x3455;
  image[0x2007] = 0x21FF;
  WriteFile(folder.File("other.hex"), HexOf(image));
  Words noCalibration = image;
  noCalibration[0x3FF] = 0x3FFF;
  WriteFile(folder.File("nocal.hex"), HexOf(noCalibration));
  auto readBack = [&] {
    const RunResult read = RunTool(folder, kQuillpic, {"-p", fake.Port(), "-o", folder.File("out.hex")});
    EXPECT_EQ(read.status, 0) << read.err;
    return WordsOf(ReadFile(folder.File("out.hex")));
  };

  RunResult result = RunTool(folder, kArdpicprog, WriteLine("", fake.Port(), folder.File("other.hex")));
  ASSERT_EQ(result.status, 0) << result.err;
  Words chip = readBack();
  EXPECT_EQ(chip.at(0x3FF), 0x3480);  // the factory value
  EXPECT_EQ(chip.at(0x2007), 0x11FF);  // user bits from the file, bandgap bits kept
  EXPECT_EQ(chip.at(0x3FE), image.at(0x3FE));

  // Forcing with a file that brings no calibration would lose it: refused before erasing.
  result = RunTool(folder, kQuillpic, {"--erase", "--burn", "--force-calibration", "-p", fake.Port(), "-i", folder.File("nocal.hex")});
  EXPECT_EQ(result.status, 74);
  EXPECT_EQ(result.err, "Input does not have calibration data. Will not erase device.\n");
  EXPECT_FALSE(fake.Received("CMD ERASE NOPRESERVE"));

  result = RunTool(folder, kQuillpic, {"--erase", "--burn", "--force-calibration", "-p", fake.Port(), "-i", folder.File("other.hex")});
  ASSERT_EQ(result.status, 0) << result.err;
  chip = readBack();
  EXPECT_EQ(chip.at(0x3FF), 0x3455);
  EXPECT_EQ(chip.at(0x2007), 0x21FF);
  EXPECT_TRUE(fake.Received("CMD ERASE NOPRESERVE"));
  EXPECT_TRUE(fake.Received("CMD WRITEBIN FORCE 2007"));
}

TEST(QuillpicE2e, UsageHelpAndVersion) {
  qf::TempFolder folder("quillpic-test");
  const struct {
    std::vector<std::string> args;
    int status;
    const char* outStart;
    const char* errStart;
  } cases[] = {
      {{"--help"}, 0, "Usage: quillpic [options]\n", ""},
      {{"--version"}, 0, "quillpic ", ""},
      {{"--speed", "1234", "-p", "/nonexistent-port"}, 64, "", "quillpic: --speed 1234 is not one of"},
      {{"--burn", "-p", "/nonexistent-port"}, 64, "", "quillpic: --burn needs an input file (-i FILE)\n"},
      {{"-o"}, 64, "", "quillpic: option -o needs a value\n"},
  };
  for (const auto& c : cases) {
    const RunResult result = RunTool(folder, kArdpicprog, c.args);
    EXPECT_EQ(result.status, c.status) << c.errStart;
    EXPECT_TRUE(result.out.starts_with(c.outStart)) << result.out;
    EXPECT_TRUE(result.err.starts_with(c.errStart)) << result.err;
  }
}

}  // namespace

namespace {

TEST(QuillpicE2e, InterruptedRunStillPowersOffAndKeepsTheOldOutput) {
  qf::TempFolder folder("quillpic-test");
  // A slow line, so the read is surely still running when Ctrl-C comes.
  FakeProgrammer fake(folder, {"--baud", "9600"});
  WriteFile(folder.File("out.hex"), "old\n");
  qf::test::ChildProcess run({kQuillpic, "-p", fake.Port(), "-o", folder.File("out.hex")});
  ASSERT_TRUE(run.WaitForLine("Reading device.", 30s)) << run.Output();
  run.Signal(SIGINT);
  EXPECT_EQ(run.WaitExit(30s), 74);
  EXPECT_NE(run.Output().find("interrupted"), std::string::npos) << run.Output();
  // The programmer takes the command once it has sent all it was asked for.
  EXPECT_EQ(fake.LastCommand("CMD PWROFF", 40s), "CMD PWROFF");
  EXPECT_EQ(ReadFile(folder.File("out.hex")), "old\n");
}

}  // namespace
