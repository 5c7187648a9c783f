// Hostile hosts against the firmware on the bench, with JP3 fitted (the firmware runs on from
// one host to the next). Each case starts on a written chip and ends with a clean session of
// the real avrdude, as the front end runs it, that must work at the first try; then the chip
// is checked against what was meant and every target line must be released.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "frontend/core/avrdude_commands.h"
#include "stk_bench.h"
#include "stk_frames.h"
#include "tests/support/child_process.h"
#include "tests/support/intel_hex.h"
#include "tests/support/serial_client.h"

namespace qf::test {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kFlashBytes = 32768;
constexpr const char* kClock = " -B 1";  // the front end's default

std::vector<std::uint8_t> RandomBytes(std::size_t count, unsigned seed) {
  std::mt19937 generator(seed);
  std::vector<std::uint8_t> bytes(count);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(generator());
  return bytes;
}

std::vector<std::string> AvrdudeWords(const qf::CommandLine& command) {
  std::vector<std::string> words = command.Words();
  words.front() = AVRDUDE_PROGRAM;
  return words;
}

ToolRun RunAvrdude(const qf::CommandLine& command) {
  return RunCommand(AvrdudeWords(command), 120s);
}

// The whole flash as avrdude read it into a HEX file (it leaves out trailing FF).
std::vector<std::uint8_t> FlashFromHex(const std::string& text) {
  std::vector<std::uint8_t> flash(kFlashBytes, 0xFF);
  for (const auto& [address, byte] : FromIntelHex(text))
    if (address < kFlashBytes) flash[address] = byte;
  return flash;
}

void WaitSimulated(StkBench& uno, std::chrono::milliseconds span) {
  const Deadline until(uno.Bench().Clock(), span);
  while (!until.Passed()) std::this_thread::sleep_for(until.NextWait());
}

// A clean session that must work at once: no retry, no time-out, exit status 0.
void ExpectClean(const ToolRun& run, const std::string& what) {
  EXPECT_EQ(run.ExitStatus, 0) << what << "\navrdude said:\n" << run.Output;
  EXPECT_EQ(run.Output.find("timeout"), std::string::npos) << what << "\navrdude said:\n"
                                                           << run.Output;
  EXPECT_EQ(run.Output.find("rror"), std::string::npos) << what << "\navrdude said:\n"
                                                        << run.Output;
}

// What every case ends with: the chip read by a clean session, the dump, and the lines.
void ExpectChipAndLines(StkBench& uno, const std::vector<std::uint8_t>& meant) {
  TempFile back("back.hex");
  const ToolRun read =
      RunAvrdude(qf::AvrFlashReadCommand("m328p", uno.Port(), kClock, back.Path()));
  ExpectClean(read, "clean read");
  EXPECT_EQ(FlashFromHex(back.Read()), meant);
  EXPECT_EQ(TargetLines(uno.Bench().RequestPins()), kFloatingTargetLines);
  ASSERT_TRUE(uno.Stop());
  EXPECT_EQ(uno.DumpedFile("flash.bin"), meant);
  EXPECT_FALSE(uno.SawModeFault());
}

// The chip as the case starts: written by the front end's own command.
std::vector<std::uint8_t> WriteStartImage(StkBench& uno) {
  const auto image = RandomBytes(1024, 11);
  TempFile hex("start.hex", ToIntelHex(0, image));
  ExpectClean(RunAvrdude(qf::AvrFlashWriteCommand("m328p", uno.Port(), kClock, hex.Path())),
              "start write");
  std::vector<std::uint8_t> flash(kFlashBytes, 0xFF);
  std::copy(image.begin(), image.end(), flash.begin());
  return flash;
}

// --- avrdude killed halfway, then the next avrdude at once or a little later -----------------

constexpr auto kSilence = 4s;  // the lines are let go after 3 s without a request

struct KillCase {
  const char* Name;
  bool DuringWrite;  // else during a whole-flash read
  int Signal;
  std::chrono::milliseconds
      Pause;  // between the kill and the next avrdude; kSilence in simulated time
};

void PrintTo(const KillCase& c, std::ostream* os) { *os << c.Name; }

class KilledAvrdude : public testing::TestWithParam<KillCase> {};

TEST_P(KilledAvrdude, TheNextRunWorksAtOnceAndWritesOnlyWhatItMeant) {
  const KillCase& c = GetParam();
  StkBench uno("m328p", 200);
  ASSERT_FALSE(uno.Port().empty());
  std::vector<std::uint8_t> meant = WriteStartImage(uno);
  TempFile big("big.hex", ToIntelHex(0, RandomBytes(kFlashBytes, 12)));
  TempFile dump("dump.hex");
  {
    const qf::CommandLine command =
        c.DuringWrite ? qf::AvrFlashWriteCommand("m328p", uno.Port(), kClock, big.Path())
                      : qf::AvrFlashReadCommand("m328p", uno.Port(), kClock, dump.Path());
    ChildProcess killed(AvrdudeWords(command));
    ASSERT_TRUE(killed.WaitForLine(c.DuringWrite ? "avrdude: writing" : "avrdude: reading", 60s))
        << killed.Output();
    WaitSimulated(uno, 1500ms);  // pages under way
    killed.Signal(c.Signal);
    ASSERT_TRUE(killed.WaitExit(10s));
  }
  if (c.Pause == kSilence) {
    WaitSimulated(uno, kSilence);
    EXPECT_EQ(TargetLines(uno.Bench().RequestPins()), kFloatingTargetLines);  // nobody came back
  } else {
    std::this_thread::sleep_for(c.Pause);
  }
  if (c.DuringWrite) {
    // The killed run erased the chip; the clean one writes an image of its own.
    const auto image = RandomBytes(2048, 13);
    TempFile hex("next.hex", ToIntelHex(0x800, image));
    ExpectClean(RunAvrdude(qf::AvrFlashWriteCommand("m328p", uno.Port(), kClock, hex.Path())),
                "next write");
    meant.assign(kFlashBytes, 0xFF);
    std::copy(image.begin(), image.end(), meant.begin() + 0x800);
  }
  ExpectChipAndLines(uno, meant);
}

INSTANTIATE_TEST_SUITE_P(
    Kills, KilledAvrdude,
    testing::Values(KillCase{"WriteSigkillAtOnce", true, SIGKILL, 0ms},
                    KillCase{"WriteSigkillLater", true, SIGKILL, 200ms},
                    KillCase{"WriteSigtermAtOnce", true, SIGTERM, 0ms},
                    KillCase{"WriteSigtermLater", true, SIGTERM, 200ms},
                    KillCase{"WriteSigintAtOnce", true, SIGINT, 0ms},
                    KillCase{"WriteSigintLater", true, SIGINT, 200ms},
                    KillCase{"WriteSigkillNobodyComes", true, SIGKILL, kSilence},
                    KillCase{"ReadSigkillAtOnce", false, SIGKILL, 0ms},
                    KillCase{"ReadSigkillLater", false, SIGKILL, 200ms},
                    KillCase{"ReadSigtermAtOnce", false, SIGTERM, 0ms},
                    KillCase{"ReadSigtermLater", false, SIGTERM, 200ms},
                    KillCase{"ReadSigintAtOnce", false, SIGINT, 0ms},
                    KillCase{"ReadSigintLater", false, SIGINT, 200ms},
                    KillCase{"ReadSigkillNobodyComes", false, SIGKILL, kSilence}),
    [](const testing::TestParamInfo<KillCase>& info) { return std::string(info.param.Name); });

// --- raw hosts that say odd things -----------------------------------------------------------

const Bytes kSignOn{0x01};
const Bytes kResetPolarity{0x02, 0x9E, 0x01};
const Bytes kEnter{0x10, 0xC8, 0x64, 0x19, 0x20, 0x00,
                   0x53, 0x03, 0xAC, 0x53, 0x00, 0x00};  // avrdude's m328p values
const Bytes kReadSignature0{0x1B, 0x04, 0x30, 0x00, 0x00, 0x00};
const Bytes kLeave{0x11, 0x01, 0x01};

Bytes ProgramFlash(const Bytes& data, std::uint8_t mode = 0xC1, std::uint8_t delay = 0x06) {
  return Concat({0x13, static_cast<std::uint8_t>(data.size() >> 8),
                 static_cast<std::uint8_t>(data.size()), mode, delay, 0x40, 0x4C, 0x20, 0xFF, 0xFF},
                data);
}

Bytes LoadAddress(std::uint32_t word) {
  return {0x06, static_cast<std::uint8_t>(word >> 24), static_cast<std::uint8_t>(word >> 16),
          static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)};
}

// One raw host on the port, its answers counted in simulated time.
class RawHost {
 public:
  explicit RawHost(StkBench& uno) : port_(uno.Port(), uno.Bench().Clock()) {}
  void Send(const Bytes& bytes) { port_.Send(AsText(bytes)); }
  // Sends a frame and returns the answer's body (empty if none came within timeout).
  Bytes Ask(const Bytes& body, std::chrono::milliseconds timeout = 2s) {
    Send(Frame(++sequence_, body));
    return ReadAnswer(timeout);
  }
  Bytes ReadAnswer(std::chrono::milliseconds timeout) {
    const std::string head = port_.Receive(5, timeout);
    if (head.size() < 5) return {};
    const std::size_t size =
        static_cast<std::uint8_t>(head[2]) << 8 | static_cast<std::uint8_t>(head[3]);
    const std::string rest = port_.Receive(size + 1, 2s);
    if (rest.size() < size + 1) return {};
    return Bytes(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(size));
  }
  std::uint8_t Sequence() const { return sequence_; }
  std::uint8_t NextSequence() { return ++sequence_; }
  SerialClient& Port() { return port_; }

 private:
  SerialClient port_;
  std::uint8_t sequence_ = 0;
};

void StartSession(RawHost& host) {
  ASSERT_EQ(host.Ask(kSignOn).size(), 11u);
  ASSERT_EQ(host.Ask(kResetPolarity), (Bytes{0x02, 0x00}));
  ASSERT_EQ(host.Ask(kEnter), (Bytes{0x10, 0x00}));
}

struct RawCase {
  const char* Name;
  // Acts on the bench, checks the answers, and changes the meant chip where it writes.
  std::function<void(StkBench&, RawHost&, std::vector<std::uint8_t>&)> Act;
};

void PrintTo(const RawCase& c, std::ostream* os) { *os << c.Name; }

class RawHostCase : public testing::TestWithParam<RawCase> {};

TEST_P(RawHostCase, OnlyDeliberateWritesChangeTheChipAndTheNextRunWorks) {
  StkBench uno("m328p", 200);
  ASSERT_FALSE(uno.Port().empty());
  std::vector<std::uint8_t> meant = WriteStartImage(uno);
  {
    RawHost host(uno);
    ASSERT_TRUE(host.Port().IsOpen());
    GetParam().Act(uno, host, meant);
  }
  EXPECT_EQ(TargetLines(uno.Bench().RequestPins()), kFloatingTargetLines);  // no session open
  ExpectChipAndLines(uno, meant);
}

// A page rejected for its checksum, or cut off, then a shorter page to the same place: only
// the shorter page's bytes are programmed.
void ShorterPageAfter(RawHost& host, std::vector<std::uint8_t>& meant, bool cutOff) {
  StartSession(host);
  ASSERT_EQ(host.Ask(LoadAddress(0x800)), (Bytes{0x06, 0x00}));  // byte 0x1000, erased
  const Bytes zeros(128, 0x00);
  if (cutOff) {
    const Bytes frame = Frame(host.NextSequence(), ProgramFlash(zeros));
    host.Send(Bytes(frame.begin(), frame.begin() + 100));
    EXPECT_EQ(host.ReadAnswer(500ms), Bytes{});
  } else {
    host.Send(Frame(host.NextSequence(), ProgramFlash(zeros), 0x01));
    EXPECT_EQ(host.ReadAnswer(2s), (Bytes{0xB0, 0xC1}));
  }
  ASSERT_EQ(host.Ask(LoadAddress(0x800)), (Bytes{0x06, 0x00}));
  const Bytes data(16, 0x5A);
  EXPECT_EQ(host.Ask(ProgramFlash(data)), (Bytes{0x13, 0x00}));
  EXPECT_EQ(host.Ask(kLeave), (Bytes{0x11, 0x00}));
  std::fill(meant.begin() + 0x1000, meant.begin() + 0x1010, 0x5A);
}

// A host killed in the middle of a page frame, and a new host that sends at once: the new
// host's first frame fills the rest of the dead one (bad checksum) or is read into it until
// the line goes quiet (cut off). Either way the new frame is answered, not taken for the
// dead one's, and the dead page is never programmed.
void NewHostRightAfterAHalfPage(RawHost& host, std::vector<std::uint8_t>& meant,
                                std::size_t missing) {
  StartSession(host);
  ASSERT_EQ(host.Ask(LoadAddress(0x800)), (Bytes{0x06, 0x00}));  // byte 0x1000, erased
  const Bytes dead = Frame(host.NextSequence(), ProgramFlash(Bytes(128, 0x00)));
  host.Send(Bytes(dead.begin(), dead.end() - static_cast<std::ptrdiff_t>(missing)));
  const Bytes signOn = host.Ask(kSignOn);
  ASSERT_EQ(signOn.size(), 11u);
  EXPECT_EQ(signOn[0], 0x01);
  ASSERT_EQ(host.Ask(kResetPolarity), (Bytes{0x02, 0x00}));
  ASSERT_EQ(host.Ask(kEnter), (Bytes{0x10, 0x00}));
  ASSERT_EQ(host.Ask(LoadAddress(0x800)), (Bytes{0x06, 0x00}));
  EXPECT_EQ(host.Ask(ProgramFlash(Bytes(16, 0x5A))), (Bytes{0x13, 0x00}));
  EXPECT_EQ(host.Ask(kLeave), (Bytes{0x11, 0x00}));
  std::fill(meant.begin() + 0x1000, meant.begin() + 0x1010, 0x5A);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, RawHostCase,
    testing::Values(
        RawCase{
            "StrayTextAndRandomBytesOnAnIdleFirmware",
            [](StkBench& uno, RawHost& host, std::vector<std::uint8_t>&) {
              host.Send({'A', 'T', 'E', '0', ' ', 'V', '1', '\r', 'A', 'T', 'Z', '\r', '1', '\n'});
              const auto noise = RandomBytes(4000, 21);
              for (std::size_t at = 0; at < noise.size(); at += 500) {
                host.Send(Bytes(noise.begin() + static_cast<std::ptrdiff_t>(at),
                                noise.begin() + static_cast<std::ptrdiff_t>(at + 500)));
                WaitSimulated(uno, 50ms);
              }
              WaitSimulated(uno, 500ms);
            }},
        RawCase{
            "TargetCommandsOutsideProgrammingMode",
            [](StkBench&, RawHost& host, std::vector<std::uint8_t>&) {
              ASSERT_EQ(host.Ask(kSignOn).size(), 11u);
              ASSERT_EQ(host.Ask(LoadAddress(0)), (Bytes{0x06, 0x00}));
              // Timed mode: the firmware used to wait the delay and answer OK, having written
              // nothing.
              EXPECT_EQ(host.Ask(ProgramFlash(Bytes(16, 0x00), 0x91)), (Bytes{0x13, 0xC0}));
              EXPECT_EQ(host.Ask({0x12, 0x09, 0x00, 0xAC, 0x80, 0x00, 0x00}), (Bytes{0x12, 0xC0}));
              EXPECT_EQ(host.Ask({0x17, 0xAC, 0xA0, 0x00, 0x00}).at(1), 0xC0);
              EXPECT_EQ(host.Ask(kReadSignature0).at(1), 0xC0);
              EXPECT_EQ(host.Ask({0x14, 0x00, 0x10, 0x20}).at(1), 0xC0);
              EXPECT_EQ(host.Ask({0x1D, 0x04, 0x04, 0x00, 0xAC, 0x80, 0x00, 0x00}).at(1), 0xC0);
              // After LEAVE too.
              StartSession(host);
              EXPECT_EQ(host.Ask(kLeave), (Bytes{0x11, 0x00}));
              EXPECT_EQ(host.Ask({0x12, 0x09, 0x00, 0xAC, 0x80, 0x00, 0x00}), (Bytes{0x12, 0xC0}));
            }},
        RawCase{"RejectedPageThenAShorterOne",
                [](StkBench&, RawHost& host, std::vector<std::uint8_t>& meant) {
                  ShorterPageAfter(host, meant, false);
                }},
        RawCase{"CutOffPageThenAShorterOne",
                [](StkBench&, RawHost& host, std::vector<std::uint8_t>& meant) {
                  ShorterPageAfter(host, meant, true);
                }},
        RawCase{"NewHostsFrameCompletesAKilledHostsHalfPage",
                [](StkBench&, RawHost& host, std::vector<std::uint8_t>& meant) {
                  NewHostRightAfterAHalfPage(host, meant, 3);
                }},
        RawCase{"NewHostsFrameInsideAKilledHostsHalfPage",
                [](StkBench&, RawHost& host, std::vector<std::uint8_t>& meant) {
                  NewHostRightAfterAHalfPage(host, meant, 40);
                }},
        RawCase{"EnterWithEveryDelayAtItsLargest",
                [](StkBench& uno, RawHost& host, std::vector<std::uint8_t>&) {
                  ASSERT_EQ(host.Ask(kSignOn).size(), 11u);
                  // The echo is looked for in the wrong byte, so every attempt fails.
                  const Bytes slowEnter{0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                        0x53, 0x02, 0xAC, 0x53, 0x00, 0x00};
                  const auto start = uno.Bench().Clock()->Now();
                  EXPECT_EQ(host.Ask(slowEnter, 5s), (Bytes{0x10, 0xC0}));
                  EXPECT_LT(uno.Bench().Clock()->Now() - start, 3s);  // simulated time
                  EXPECT_EQ(TargetLines(uno.Bench().RequestPins()), kFloatingTargetLines);
                  // A new frame ends a slow ENTER at once: the host has given up on it.
                  host.Send(Frame(host.NextSequence(), slowEnter));
                  WaitSimulated(uno, 300ms);
                  EXPECT_EQ(host.Ask(kSignOn, 500ms).size(), 11u);
                }},
        RawCase{"WordModeWriteWithTheLargestDelay",
                [](StkBench& uno, RawHost& host, std::vector<std::uint8_t>&) {
                  StartSession(host);
                  ASSERT_EQ(host.Ask(LoadAddress(0x800)), (Bytes{0x06, 0x00}));
                  // FF bytes: nothing changes whatever is written.
                  const auto start = uno.Bench().Clock()->Now();
                  EXPECT_EQ(host.Ask(ProgramFlash(Bytes(256, 0xFF), 0x02, 0xFF), 6s),
                            (Bytes{0x13, 0x80}));
                  EXPECT_LT(uno.Bench().Clock()->Now() - start,
                            5s);  // avrdude waits 5 s for an answer
                  host.Send(Frame(host.NextSequence(), ProgramFlash(Bytes(256, 0xFF), 0x02, 0xFF)));
                  WaitSimulated(uno, 300ms);
                  EXPECT_EQ(host.Ask(kLeave, 1s), (Bytes{0x11, 0x00}));
                }},
        RawCase{"SlowFrame",
                [](StkBench& uno, RawHost& host, std::vector<std::uint8_t>&) {
                  StartSession(host);
                  // SPI_MULTI of sixteen signature reads, the last byte returned: 74 bytes,
                  // 3.7 s. The bytes come 50 ms apart, well inside the 100 ms after which a
                  // frame counts as cut off, so a test process woken late cannot cut it.
                  Bytes body{0x1D, 64, 1, 63};
                  for (std::uint8_t i = 0; i < 16; ++i) {
                    body.insert(body.end(),
                                {0x30, 0x00, static_cast<std::uint8_t>(i % 3 == 0 ? 1 : 0), 0x00});
                  }
                  for (std::uint8_t byte : Frame(host.NextSequence(), body)) {
                    host.Send({byte});
                    WaitSimulated(uno, 50ms);
                  }
                  EXPECT_EQ(host.ReadAnswer(2s), (Bytes{0x1D, 0x00, 0x95, 0x00}));
                  EXPECT_EQ(host.Ask(kLeave), (Bytes{0x11, 0x00}));
                }},
        RawCase{"HostSilentInProgrammingMode",
                [](StkBench& uno, RawHost& host, std::vector<std::uint8_t>&) {
                  StartSession(host);
                  EXPECT_EQ(TargetLines(uno.Bench().RequestPins()),
                            "D10=low D11=low D12=pullup D13=low");
                  // A host gone away, or avrdude's terminal mode pausing: after a few seconds
                  // every line is let go.
                  WaitSimulated(uno, 5s);
                  EXPECT_EQ(TargetLines(uno.Bench().RequestPins()), kFloatingTargetLines);
                  // The same session goes on as if nothing had happened.
                  EXPECT_EQ(host.Ask(kReadSignature0), (Bytes{0x1B, 0x00, 0x1E, 0x00}));
                  EXPECT_EQ(TargetLines(uno.Bench().RequestPins()),
                            "D10=low D11=low D12=pullup D13=low");
                  EXPECT_EQ(host.Ask(kLeave), (Bytes{0x11, 0x00}));
                }}),
    [](const testing::TestParamInfo<RawCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace qf::test
