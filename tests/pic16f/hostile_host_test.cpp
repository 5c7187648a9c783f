// Hosts that do not follow the protocol, against the firmware on the bench with a written
// PIC16F628A in the socket: a host killed halfway through a write or a read with a new host
// right after, stray text and bytes on an idle line, an over-long line, bad packets. After
// each, the firmware must be idle with its target lines released, a clean session must work
// at its first try, and the chip must hold nothing but what a host deliberately wrote.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/temp_folder.h"
#include "tests/pic16f/programmer_link.h"
#include "tests/support/bench_process.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/pic_host_tool.h"
#include "tests/support/serial_client.h"

namespace qf::test {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

const std::string kArdpicprog = std::string(QUILLPIC_DIR) + "/ardpicprog";

constexpr std::uint32_t kProgramWords = 2048;
constexpr std::uint32_t kDataBytes = 128;

// Lets simulated time pass.
void SimSleep(const BenchProcess& bench, std::chrono::milliseconds time) {
  const Deadline deadline(bench.Clock(), time);
  while (!deadline.Passed())
    std::this_thread::sleep_for(std::min(deadline.NextWait(), std::chrono::milliseconds(5)));
}

// Everything the chip holds as the bench dumps it, without the ID word.
PicWords Erased() {
  PicWords words;
  for (std::uint32_t a = 0; a < kProgramWords; ++a) words[a] = 0x3FFF;
  for (std::uint32_t a = 0x2000; a <= 0x2007; ++a) words[a] = 0x3FFF;
  words.erase(0x2006);
  for (std::uint32_t n = 0; n < kDataBytes; ++n) words[0x2100 + n] = 0x00FF;
  return words;
}

// What the clean session before each case writes: a little of program and data memory.
PicWords Baseline() {
  PicWords words = Erased();
  for (std::uint32_t a = 0; a < 64; ++a) words[a] = static_cast<std::uint16_t>(0x2800 + a * 7);
  for (std::uint32_t n = 0; n < 16; ++n) words[0x2100 + n] = static_cast<std::uint16_t>(0xA0 + n);
  return words;
}

// What the killed writer sends: the whole chip.
PicWords WholeImage() {
  PicWords words;
  for (std::uint32_t a = 0; a < kProgramWords; ++a)
    words[a] = static_cast<std::uint16_t>((a * 0x9E5 + 0x123) & 0x3FFF);
  for (std::uint32_t n = 0; n < kDataBytes; ++n)
    words[0x2100 + n] = static_cast<std::uint16_t>((n * 37 + 5) & 0xFF);
  words[0x2007] = 0x3F62;
  return words;
}

std::vector<std::uint16_t> Slice(const PicWords& words, std::uint32_t first, std::uint32_t last) {
  std::vector<std::uint16_t> run;
  for (std::uint32_t a = first; a <= last; ++a) run.push_back(words.at(a));
  return run;
}

// The chip as the killed writer may leave it: erased, then a first part of its program memory
// written, nothing else.
std::string CheckPrefixOfWholeImage(const PicWords& chip) {
  const PicWords image = WholeImage();
  const PicWords erased = Erased();
  bool writing = true;
  for (const auto& [address, word] : chip) {
    if (writing && address < kProgramWords && word == image.at(address)) continue;
    writing = false;
    if (word != erased.at(address)) {
      char text[96];
      std::snprintf(text, sizeof text,
                    "word %04X holds %04X: neither what the writer sent (in order) nor erased",
                    address, word);
      return text;
    }
  }
  return "";
}

std::string CheckBaseline(const PicWords& chip) {
  const PicWords baseline = Baseline();
  for (const auto& [address, word] : chip) {
    if (baseline.at(address) != word) {
      char text[64];
      std::snprintf(text, sizeof text, "word %04X holds %04X, not %04X", address, word,
                    baseline.at(address));
      return text;
    }
  }
  return chip.size() == baseline.size() ? "" : "the dump is incomplete";
}

// What the Uno does on the PIC lines while no session runs: no supply, MCLR held at 0 V,
// clock and data not driven.
const PinStates kIdlePins{{"D2", "low"}, {"D4", "input"}, {"D7", "input"}, {"A1", "high"}};

PinStates PicLines(const PinStates& pins) {
  PinStates lines;
  for (const char* name : {"D2", "D4", "D7", "A1"})
    lines[name] = pins.count(name) ? pins.at(name) : "?";
  return lines;
}

class Stage {
 public:
  explicit Stage(BenchProcess& bench) : bench_(bench) {}
  BenchProcess& Bench() { return bench_; }
  const std::string& Folder() const { return folder_.Path(); }
  std::string File(const std::string& name) const { return folder_.File(name); }

  // The host tool run with the front end's read command line, waited for.
  PicToolRun ReadWithTool(const std::string& file) {
    return RunPicTool(kArdpicprog, PicReadLine("", bench_.Port(), file), 60s);
  }

 private:
  BenchProcess& bench_;
  qf::TempFolder folder_{"pic-hostile"};
};

enum class Leaves { kBaseline, kPrefixOfWholeImage };

struct HostileCase {
  const char* Name;
  std::function<void(Stage&)> Act;
  Leaves Expect;
};

// The host tool by its ardpicprog name, started and left running.
std::unique_ptr<ChildProcess> StartTool(std::vector<std::string> args) {
  args.insert(args.begin(), {"/usr/bin/env", "-u", "PIC_DEVICE", "-u", "PIC_PORT", kArdpicprog});
  return std::make_unique<ChildProcess>(args);
}

// A host of the protocol that waits for every answer: five version queries a second apart,
// each taking the one line that comes, and no more; then it reads the program memory.
void PeerHostReads(Stage& stage) {
  ProgrammerLink link(stage.Bench());
  bool found = false;
  for (int attempt = 0; attempt < 5 && !found; ++attempt) {
    link.Send("PROGRAM_PIC_VERSION\n");
    found = link.Line(1s).value_or("").starts_with("ProgramPIC 1.");
  }
  ASSERT_TRUE(found);
  ASSERT_EQ(link.Command("DEVICE"), "OK");
  ASSERT_TRUE(link.Body());
  EXPECT_TRUE(link.ReadBin(0, kProgramWords - 1));
  EXPECT_EQ(link.Command("PWROFF"), "OK");
}

enum class NewHost { kTool, kPeer };

// The front end's write line, killed by `signal` once it has written for a moment, then a new
// host that reads the chip, at once or after `pause`.
std::function<void(Stage&)> KillWriter(int signal, std::chrono::milliseconds pause,
                                       NewHost host = NewHost::kTool) {
  return [=](Stage& stage) {
    WriteFile(stage.File("whole.hex"), PicWordsToHex(WholeImage()));
    const auto tool = StartTool(PicWriteLine("", stage.Bench().Port(), stage.File("whole.hex")));
    ChildProcess& writer = *tool;
    ASSERT_TRUE(writer.WaitForLine("Burning program memory", 60s)) << writer.Output();
    SimSleep(stage.Bench(), 400ms);
    writer.Signal(signal);
    const auto status = writer.WaitExit(30s);
    ASSERT_TRUE(status.has_value());
    if (signal != SIGKILL) {
      EXPECT_EQ(*status, 74) << writer.Output();
      EXPECT_NE(writer.Output().find("interrupted"), std::string::npos) << writer.Output();
    }
    if (pause.count()) SimSleep(stage.Bench(), pause);
    if (host == NewHost::kPeer) return PeerHostReads(stage);
    const PicToolRun reader = stage.ReadWithTool(stage.File("read.hex"));
    EXPECT_EQ(reader.Status, 0) << reader.Out << reader.Err;
  };
}

// The front end's read line, killed halfway through, then a new reader.
std::function<void(Stage&)> KillReader(int signal, std::chrono::milliseconds pause,
                                       NewHost host = NewHost::kTool) {
  return [=](Stage& stage) {
    const auto tool = StartTool(PicReadLine("", stage.Bench().Port(), stage.File("first.hex")));
    ChildProcess& reader = *tool;
    ASSERT_TRUE(reader.WaitForLine("Reading device.", 60s)) << reader.Output();
    SimSleep(stage.Bench(), 300ms);
    reader.Signal(signal);
    ASSERT_TRUE(reader.WaitExit(30s).has_value());
    if (pause.count()) SimSleep(stage.Bench(), pause);
    if (host == NewHost::kPeer) return PeerHostReads(stage);
    const PicToolRun next = stage.ReadWithTool(stage.File("read.hex"));
    ASSERT_EQ(next.Status, 0) << next.Out << next.Err;
    EXPECT_EQ(CheckBaseline(PicWordsFromHex(ReadFile(stage.File("read.hex")))), "");
  };
}

// Bytes sent to the idle firmware, each chunk's answers taken in before the next; by default
// at the firmware's own speed.
std::function<void(Stage&)> Send(std::vector<std::string> chunks,
                                 SerialLine line = kPicFirmwareLine) {
  return [=](Stage& stage) {
    SerialClient port(stage.Bench().Port(), stage.Bench().Clock(), line);
    ASSERT_TRUE(port.IsOpen());
    for (const std::string& chunk : chunks) {
      port.Send(chunk);
      while (!port.Receive(4096, 300ms).empty()) {
      }
    }
  };
}

std::string RandomBytes(std::size_t count) {
  std::mt19937 random(19);
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) bytes += static_cast<char>(random() & 0xFF);
  return bytes;
}

// A session opened the usual way, then `what` inside it; its answers as a host reads them.
std::function<void(Stage&)> InSession(std::vector<std::pair<std::string, std::string>> exchanges) {
  return [=](Stage& stage) {
    ProgrammerLink link(stage.Bench());
    ASSERT_EQ(link.Command("PROGRAM_PIC_VERSION"), "ProgramPIC 1.0");
    ASSERT_EQ(link.Command("DEVICE"), "OK");
    ASSERT_TRUE(link.Body());
    for (const auto& [bytes, answer] : exchanges) {
      link.Send(bytes);
      EXPECT_EQ(link.Line(3s).value_or("(nothing)"), answer) << testing::PrintToString(bytes);
    }
  };
}

// A line cut at 64 characters would end in "04C": a write of 004C.
const std::string kLongWrite = "WRITE 0010" + std::string(51, ' ') + "04C5 3FFF";
const std::string kLongErase = "ERASE" + std::string(60, ' ') + "NOPRESERVE";

const std::vector<HostileCase> kCases = {
    {"WriterKilledNewHostAtOnce", KillWriter(SIGKILL, 0ms), Leaves::kPrefixOfWholeImage},
    {"WriterKilledNewHostAfterAPause", KillWriter(SIGKILL, 200ms), Leaves::kPrefixOfWholeImage},
    {"WriterTerminatedNewHostAtOnce", KillWriter(SIGTERM, 0ms), Leaves::kPrefixOfWholeImage},
    {"WriterTerminatedNewHostAfterAPause", KillWriter(SIGTERM, 200ms), Leaves::kPrefixOfWholeImage},
    {"WriterInterruptedNewHostAtOnce", KillWriter(SIGINT, 0ms), Leaves::kPrefixOfWholeImage},
    {"WriterInterruptedNewHostAfterAPause", KillWriter(SIGINT, 200ms), Leaves::kPrefixOfWholeImage},
    {"WriterKilledPeerHostAtOnce", KillWriter(SIGKILL, 0ms, NewHost::kPeer),
     Leaves::kPrefixOfWholeImage},
    {"ReaderKilledNewHostAtOnce", KillReader(SIGKILL, 0ms), Leaves::kBaseline},
    {"ReaderKilledPeerHostAtOnce", KillReader(SIGKILL, 0ms, NewHost::kPeer), Leaves::kBaseline},
    {"ReaderKilledNewHostAfterAPause", KillReader(SIGKILL, 200ms), Leaves::kBaseline},
    {"ReaderTerminatedNewHostAtOnce", KillReader(SIGTERM, 0ms), Leaves::kBaseline},
    {"ReaderTerminatedNewHostAfterAPause", KillReader(SIGTERM, 200ms), Leaves::kBaseline},
    {"ReaderInterruptedNewHostAtOnce", KillReader(SIGINT, 0ms), Leaves::kBaseline},
    {"ReaderInterruptedNewHostAfterAPause", KillReader(SIGINT, 200ms), Leaves::kBaseline},
    // A host that asks for the whole program memory as text and goes away: 5 s of answer.
    {"TextReaderGonePeerHostAtOnce",
     [](Stage& stage) {
       InSession({{"READ 0000-07FF\n", "OK"}})(stage);
       PeerHostReads(stage);
     },
     Leaves::kBaseline},
    {"StrayText", Send({"ATE0 V1\r", "AT&F\r\n", "+++", "hello\n", "\x1b[6n", "PROGRAM_PIC_VER"}),
     Leaves::kBaseline},
    {"RandomBytes", Send({RandomBytes(3000)}), Leaves::kBaseline},
    // A host set to another speed: what arrives is whatever its frames look like at 19200.
    {"HostAtAnotherSpeed",
     Send({"PROGRAM_PIC_VERSION\n", "DEVICE\n", "ERASE NOPRESERVE\n", "WRITE 0000 0000\n",
           RandomBytes(1000)},
          SerialLine{115200, true}),
     Leaves::kBaseline},
    {"HostAtASlowerSpeed",
     Send({"PROGRAM_PIC_VERSION\n", "DEVICE\n", "ERASE NOPRESERVE\n", RandomBytes(300)},
          SerialLine{9600, false}),
     Leaves::kBaseline},
    {"OverlongLines",
     InSession({{kLongWrite + "\n", "ERROR"},
                {kLongErase + "\n", "ERROR"},
                {std::string(300, 'X') + "\n", "ERROR"}}),
     Leaves::kBaseline},
    {"DataOutOfRange",
     InSession({{"WRITE 2100 00FF 0100\n", "ERROR"},
                {"WRITEBIN 0100\n", "OK"},
                {"\x04\xFF\x3F\x00\x40"s, "ERROR"},
                {"WRITEBIN 2110\n", "OK"},
                {"\x04\x11\x00\x22\x01"s, "ERROR"}}),
     Leaves::kBaseline},
    {"BadPacketLengths",
     InSession({{"WRITEBIN 0100\n", "OK"},
                {"\x03\x11\x22\x33"s, "ERROR"},
                {"WRITEBIN 0100\n", "OK"},
                {"\x42"s + std::string(66, '\x11'), "ERROR"},
                {"WRITEBIN 0100\n", "OK"},
                {"\xFF"s, "ERROR"}}),
     Leaves::kBaseline},
    // A host that sends the next packet before the answer to the last: after an ERROR the
    // packet on its way is neither written nor read as a line.
    {"PacketInFlightAfterAnError",
     InSession({{"WRITEBIN 0100\n", "OK"},
                {"\x04\x11\x22\x00\x40"s + "\x04\x33\x11\x44\x11"s, "ERROR"},
                {"PROGRAM_PIC_VERSION\n", "ProgramPIC 1.0"}}),
     Leaves::kBaseline},
    // A packet cut short, then a new host's first line 100 ms later: never part of the packet.
    {"PacketCutShortThenANewHost",
     [](Stage& stage) {
       InSession({{"WRITEBIN 0100\n", "OK"}})(stage);
       SerialClient port(stage.Bench().Port(), stage.Bench().Clock(), kPicFirmwareLine);
       port.Send("\x40\x11\x22\x33\x00"s);
       SimSleep(stage.Bench(), 100ms);
       port.Send("PROGRAM_PIC_VERSION\n");
       EXPECT_EQ(port.Receive(64, 500ms), "ERROR\r\nProgramPIC 1.0\r\n");
     },
     Leaves::kBaseline},
};

class Hostile : public testing::TestWithParam<HostileCase> {};

TEST_P(Hostile, FirmwareRecoversAndTheChipHoldsOnlyWhatWasMeant) {
  const HostileCase& c = GetParam();
  BenchProcess bench(PIC16F_FIRMWARE, "pic16f628a", 240);
  ASSERT_FALSE(bench.Port().empty());
  {
    ProgrammerLink link(bench);
    ASSERT_EQ(link.Command("PROGRAM_PIC_VERSION"), "ProgramPIC 1.0");
    ASSERT_EQ(link.Command("DEVICE"), "OK");
    ASSERT_TRUE(link.Body());
    ASSERT_EQ(link.Command("ERASE"), "OK");
    const PicWords baseline = Baseline();
    ASSERT_TRUE(link.WriteBin(0, Slice(baseline, 0, 63)));
    ASSERT_TRUE(link.WriteBin(0x2100, Slice(baseline, 0x2100, 0x210F)));
    ASSERT_EQ(link.Command("PWROFF"), "OK");
  }
  Stage stage(bench);
  c.Act(stage);
  if (HasFatalFailure()) return;

  // Idle: every answer given, the idle power-off passed.
  SimSleep(bench, 1500ms);
  EXPECT_EQ(PicLines(bench.RequestPins()), kIdlePins);

  // A clean session: the first line sent gets the version and nothing else.
  PicWords read;
  {
    ProgrammerLink link(bench);
    link.Send("PROGRAM_PIC_VERSION\n");
    EXPECT_EQ(link.Line(1s).value_or("(nothing)"), "ProgramPIC 1.0");
    EXPECT_EQ(link.Receive(1, 300ms), "");
    ASSERT_EQ(link.Command("DEVICE"), "OK");
    const auto body = link.Body();
    ASSERT_TRUE(body);
    EXPECT_EQ((*body)[1], "DeviceName: pic16f628a");
    for (const auto& [first, last] :
         {std::pair{0x0000, 0x07FF}, {0x2000, 0x2007}, {0x2100, 0x217F}}) {
      const auto words =
          link.ReadBin(static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(last));
      ASSERT_TRUE(words) << std::hex << first;
      for (std::size_t i = 0; i < words->size(); ++i)
        read[first + static_cast<std::uint32_t>(i)] = (*words)[i];
    }
    read.erase(0x2006);
    EXPECT_EQ(link.Command("PWROFF"), "OK");
  }
  SimSleep(bench, 100ms);
  EXPECT_EQ(PicLines(bench.RequestPins()), kIdlePins);

  ASSERT_EQ(bench.Stop(), 0);
  EXPECT_EQ(bench.DumpedText("refusals.txt"), "");
  EXPECT_EQ(PicLines(bench.LastPins()), kIdlePins);
  PicWords chip = PicWordsFromHex(bench.DumpedText("memory.hex"));
  chip.erase(0x2006);
  EXPECT_EQ(read, chip) << "the clean session read another chip than the bench holds";
  EXPECT_EQ(c.Expect == Leaves::kBaseline ? CheckBaseline(chip) : CheckPrefixOfWholeImage(chip),
            "");
}

INSTANTIATE_TEST_SUITE_P(Pic16f, Hostile, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<HostileCase>& info) {
                           return std::string(info.param.Name);
                         });

}  // namespace
}  // namespace qf::test
