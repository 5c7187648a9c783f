// The bench program: firmware loading, the serial port and its opens (JP3 fitted or not), the
// SPI paths to the target model, the pin report, and how it ends.
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <fcntl.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/bench_process.h"
#include "tests/support/child_process.h"
#include "tests/support/serial_client.h"

namespace {

using namespace std::chrono_literals;
using qf::test::BenchProcess;
using qf::test::PinStates;
using qf::test::SerialClient;

const std::string kElf = MCS51_FIRMWARE;
const std::string kHex = std::filesystem::path(kElf).replace_extension(".hex").string();

// Exit statuses simuno documents.
constexpr int kStopped = 0;
constexpr int kBadCommandLine = 1;
constexpr int kCannotStart = 2;
constexpr int kTimeLimit = 3;

// Opens path in a child without CAP_SYS_ADMIN, as a normal user would; true if the open was
// refused as busy (the exclusive flag), false if it went through.
bool OpenRefusedAsBusy(const std::string& path) {
  const pid_t child = fork();
  if (child == 0) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) == 0) {
      data[CAP_SYS_ADMIN / 32].effective &= ~(1u << (CAP_SYS_ADMIN % 32));
      syscall(SYS_capset, &header, data);
    }
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
    _exit(fd < 0 && errno == EBUSY ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Lets the bench run for a while of its own time.
void WaitSimulated(const qf::test::SimClock* clock, std::chrono::milliseconds time) {
  const qf::test::Deadline deadline(clock, time);
  while (!deadline.Passed()) {
    std::this_thread::sleep_for(deadline.NextWait());
  }
}

class FirmwareFile : public testing::TestWithParam<std::string> {};

TEST_P(FirmwareFile, RunsWithTheModelOnHardwareSpiAndDumpsOnSigterm) {
  BenchProcess bench(GetParam(), "at89s52");
  ASSERT_FALSE(bench.Port().empty()) << bench.Process().Output();
  {
    SerialClient port(bench.Port(), bench.Clock());
    ASSERT_TRUE(port.IsOpen());
    port.Send("8");
    EXPECT_EQ(port.Receive(2, 2s), "52");
  }
  EXPECT_EQ(bench.Stop(), kStopped);
  EXPECT_EQ(bench.DumpedFlash().size(), 8192u);
  EXPECT_NE(bench.Process().Output().find("speed ratio"), std::string::npos)
      << bench.Process().Output();
  EXPECT_EQ(bench.LastPins().size(), 8u) << bench.Process().Output();
}

INSTANTIATE_TEST_SUITE_P(Bench, FirmwareFile, testing::Values(kElf, kHex),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return info.param.substr(info.param.size() - 3);
                         });

// The MCS51 firmware remembers an end address for its write stream; a restarted one has
// forgotten it, so the stream stops after one byte and "BB" is no command.
struct JumperCase {
  const char* Name;
  bool AutoReset;
  const char* Echo;
  std::uint8_t SecondByte;
};

class Jumper : public testing::TestWithParam<JumperCase> {};

TEST_P(Jumper, OnlyAutoResetRestartsTheUnoWhenTheFreePortIsOpened) {
  const JumperCase& c = GetParam();
  BenchProcess bench(
      kElf, "at89s52", 60,
      c.AutoReset ? std::vector<std::string>{"--auto-reset"} : std::vector<std::string>{});
  ASSERT_FALSE(bench.Port().empty());
  {
    SerialClient port(bench.Port(), bench.Clock());
    port.Send("8");  // at once: nothing the program sends right after its open is lost
    ASSERT_EQ(port.Receive(2, 2s), "52");
    port.Send("30001");
    ASSERT_EQ(port.Receive(4, 2s), "0001");
  }
  SerialClient port(bench.Port(), bench.Clock());
  port.Send("8");  // the firmware writes only for a host that has identified the chip
  ASSERT_EQ(port.Receive(2, 2s), "52");
  port.Send("6AABB");
  EXPECT_EQ(port.Receive(4, 2s), c.Echo);
  EXPECT_EQ(bench.Stop(), kStopped);
  const std::vector<std::uint8_t> flash = bench.DumpedFlash();
  ASSERT_EQ(flash.size(), 8192u);
  EXPECT_EQ(flash[0], 0xAA);
  EXPECT_EQ(flash[1], c.SecondByte);
}

INSTANTIATE_TEST_SUITE_P(Bench, Jumper,
                         testing::Values(JumperCase{"Jp3Fitted", false, "AABB", 0xBB},
                                         JumperCase{"Jp3Removed", true, "AA", 0xFF}),
                         [](const testing::TestParamInfo<JumperCase>& info) {
                           return std::string(info.param.Name);
                         });

TEST(Bench, OpensWhileTheFirstProgramHoldsThePortRestartNothing) {
  BenchProcess bench(kElf, "at89s52", 60, {"--auto-reset"});
  ASSERT_FALSE(bench.Port().empty());
  auto port = std::make_unique<SerialClient>(bench.Port(), bench.Clock());
  port->Send("830001");
  ASSERT_EQ(port->Receive(6, 2s), "520001");
  ASSERT_EQ(ioctl(port->Fd(), TIOCEXCL), 0);
  SerialClient(bench.Port()).Send("");  // a bare open and close, allowed to the super-user
  EXPECT_TRUE(OpenRefusedAsBusy(bench.Port()));
  port->Send("6AABB");
  EXPECT_EQ(port->Receive(4, 2s), "AABB");  // still the same run of the firmware
  port.reset();
  WaitSimulated(bench.Clock(), 2ms);  // the bench looks at the port every millisecond
  // The flag went with the program that set it; a normal user may open the port again.
  EXPECT_FALSE(OpenRefusedAsBusy(bench.Port()));
  EXPECT_EQ(bench.Stop(), kStopped);
}

TEST(Bench, BitBangedSpiReachesTheModel) {
  BenchProcess bench(PROBE_FIRMWARE, "at89s52");
  ASSERT_FALSE(bench.Port().empty());
  SerialClient port(bench.Port(), bench.Clock());
  port.Send("b");
  EXPECT_EQ(port.Receive(4, 2s), "6952");  // enable echo, then the S52's signature byte
  EXPECT_EQ(bench.Stop(), kStopped);
  EXPECT_EQ(bench.DumpedText("refusals.txt"), "");
}

TEST(Bench, ReportsTheTargetLinesOnRequestAndAtTheEnd) {
  BenchProcess bench(PROBE_FIRMWARE, "none");
  ASSERT_FALSE(bench.Port().empty());
  SerialClient port(bench.Port(), bench.Clock());
  port.Send("b");
  EXPECT_NE(port.Receive(4, 2s), "FFFF");  // nothing on the shield: MISO floats, without pull-up
  EXPECT_EQ(bench.RequestPins(), (PinStates{{"D10", "low"},
                                            {"D11", "low"},
                                            {"D12", "input"},
                                            {"D13", "low"},
                                            {"D2", "input"},
                                            {"D4", "input"},
                                            {"D7", "input"},
                                            {"A1", "input"}}));
  port.Send("z");
  ASSERT_EQ(port.Receive(1, 2s), "z");
  const PinStates released{{"D10", "input"}, {"D11", "input"}, {"D12", "pullup"}, {"D13", "input"},
                           {"D2", "input"},  {"D4", "input"},  {"D7", "input"},   {"A1", "input"}};
  EXPECT_EQ(bench.RequestPins(), released);
  EXPECT_EQ(bench.Stop(), kStopped);
  EXPECT_EQ(bench.LastPins(), released);
}

// One hardware SPI byte, from the SPDR write to SPIF, in Timer1 counts (CPU cycles): eight
// SCK periods of the divider, plus the few cycles of the probe's polling loop.
struct DividerCase {
  char Digit;
  unsigned Cycles;
};

class HardwareSpi : public testing::TestWithParam<DividerCase> {};

TEST_P(HardwareSpi, TakesEightSckPeriodsAndReadsThePulledUpMiso) {
  const DividerCase& c = GetParam();
  BenchProcess bench(PROBE_FIRMWARE, "none");
  ASSERT_FALSE(bench.Port().empty());
  SerialClient port(bench.Port(), bench.Clock());
  port.Send(std::string("h") + c.Digit);
  const std::string answer = port.Receive(6, 2s);
  ASSERT_EQ(answer.size(), 6u);
  const unsigned counted = std::stoul(answer.substr(0, 4), nullptr, 16);
  EXPECT_GE(counted, c.Cycles);
  EXPECT_LE(counted, c.Cycles + 12);
  EXPECT_EQ(answer.substr(4), "FF");  // empty shield, MISO pulled up
  EXPECT_EQ(bench.Stop(), kStopped);
}

INSTANTIATE_TEST_SUITE_P(Bench, HardwareSpi,
                         testing::Values(DividerCase{'0', 32}, DividerCase{'1', 128},
                                         DividerCase{'2', 512}, DividerCase{'3', 1024}),
                         [](const testing::TestParamInfo<DividerCase>& info) {
                           return std::string("Divider") + std::to_string(info.param.Cycles / 8);
                         });

// SS: enabling the unit as a master while D10 is an input. An AT89S's reset pin pulls it low:
// the unit turns slave (MSTR cleared, SPIF set) and the bench says so. An AVR's pulls it high.
struct SlaveSelectCase {
  const char* Target;
  const char* Registers;  // SPCR and SPSR after the enable
  bool Reported;
};

class SlaveSelect : public testing::TestWithParam<SlaveSelectCase> {};

TEST_P(SlaveSelect, LowOnAnInputTurnsTheMasterSlave) {
  const SlaveSelectCase& c = GetParam();
  BenchProcess bench(PROBE_FIRMWARE, c.Target);
  ASSERT_FALSE(bench.Port().empty());
  SerialClient port(bench.Port(), bench.Clock());
  port.Send("f");
  EXPECT_EQ(port.Receive(4, 2s), c.Registers);
  EXPECT_EQ(bench.Stop(), kStopped);
  EXPECT_EQ(bench.Process().Output().find("simuno: SPI mode fault") != std::string::npos,
            c.Reported)
      << bench.Process().Output();
}

INSTANTIATE_TEST_SUITE_P(Bench, SlaveSelect,
                         testing::Values(SlaveSelectCase{"at89s52", "4380", true},
                                         SlaveSelectCase{"m328p", "5300", false}),
                         [](const testing::TestParamInfo<SlaveSelectCase>& info) {
                           return std::string(info.param.Target);
                         });

// The serial line, timed by the probe itself in Timer1 counts of 4 us: ten characters back
// to back take ten frames of the sender's format at the sender's speed. The Uno sends at
// 16 MHz / (8 * 17) with 1 or 2 stop bits (1360 or 1496 cycles a frame); the host at 115200
// with 1 or 2 (1389 or 1528); the Uno counts nine frames from the first character it has.
// (simavr's receiver takes no more than one character per frame of the firmware's own
// format, so a host sending shorter frames than the firmware's is slowed to those.)
struct LineTimingCase {
  const char* Name;
  char Command;
  char UnoStopBits;
  bool HostTwoStopBits;
  double Counts;
};

class LineTiming : public testing::TestWithParam<LineTimingCase> {};

TEST_P(LineTiming, CharactersTakeTheSendersFrame) {
  const LineTimingCase& c = GetParam();
  BenchProcess bench(PROBE_FIRMWARE, "none");
  ASSERT_FALSE(bench.Port().empty());
  SerialClient port(bench.Port(), bench.Clock(), {115200, c.HostTwoStopBits});
  port.Send(std::string("s") + c.UnoStopBits);
  ASSERT_EQ(port.Receive(1, 2s), "s");
  if (c.Command == 'm') {
    port.Send("m0123456789");
  } else {
    port.Send("t");
    ASSERT_EQ(port.Receive(10, 2s), std::string(10, 'U'));
  }
  const std::string answer = port.Receive(4, 2s);
  ASSERT_EQ(answer.size(), 4u);
  const double counted = std::stoul(answer, nullptr, 16);
  EXPECT_NEAR(counted, c.Counts, 2.0);
  EXPECT_EQ(bench.Stop(), kStopped);
}

INSTANTIATE_TEST_SUITE_P(
    Bench, LineTiming,
    testing::Values(
        LineTimingCase{"UnoSends8N1", 't', '1', true, 10 * 1360 / 64.0},
        LineTimingCase{"UnoSends8N2", 't', '2', true, 10 * 1496 / 64.0},
        LineTimingCase{"HostSends8N1", 'm', '1', false, 9 * 1e6 / 115200 * 10 / 64 * 16},
        LineTimingCase{"HostSends8N2", 'm', '2', true, 9 * 1e6 / 115200 * 11 / 64 * 16}),
    [](const testing::TestParamInfo<LineTimingCase>& info) {
      return std::string(info.param.Name);
    });

// A host that opened the port at another speed than the firmware's hears garbage and is not
// understood, as on the board; at the firmware's speed the same firmware answers at once.
TEST(Bench, AHostAtAnotherSpeedGetsGarbage) {
  BenchProcess bench(kElf, "at89s52");
  ASSERT_FALSE(bench.Port().empty());
  for (const unsigned baud : {9600u, 57600u, 230400u}) {
    SerialClient wrong(bench.Port(), bench.Clock(), {baud, true});
    wrong.Send("8");
    EXPECT_EQ(wrong.Receive(2, 300ms).find("52"), std::string::npos) << baud;
  }
  SerialClient port(bench.Port(), bench.Clock());
  port.Send("8");
  EXPECT_EQ(port.Receive(2, 2s), "52");
  // What the firmware sends at its own speed, heard at another: the erased chip's read is
  // all 'F' at 115200.
  port.Send("7");
  ASSERT_EQ(port.Receive(6, 2s), "2000FF");
  termios settings{};
  ASSERT_EQ(tcgetattr(port.Fd(), &settings), 0);
  cfsetspeed(&settings, B9600);
  ASSERT_EQ(tcsetattr(port.Fd(), TCSANOW, &settings), 0);
  WaitSimulated(bench.Clock(), 5ms);  // the bench takes the new speed within a millisecond
  tcflush(port.Fd(), TCIFLUSH);
  const std::string heard = port.Receive(20, 500ms);
  EXPECT_FALSE(heard.empty());
  EXPECT_NE(heard.find_first_not_of('F'), std::string::npos) << heard;
  EXPECT_EQ(bench.Stop(), kStopped);
}

TEST(Bench, LagCountsAStallRightBeforeTheStop) {
  BenchProcess bench(kElf, "none");
  ASSERT_FALSE(bench.Port().empty());
  bench.Process().Signal(SIGSTOP);
  std::this_thread::sleep_for(400ms);  // a lower bound: a busy host only adds to it
  bench.Process().Signal(SIGTERM);
  bench.Process().Signal(SIGCONT);
  ASSERT_EQ(bench.Process().WaitExit(10s), kStopped);
  const std::string& output = bench.Process().Output();
  const std::size_t at = output.find("behind by at most ");
  ASSERT_NE(at, std::string::npos) << output;
  EXPECT_GE(std::stoi(output.substr(at + 18)), 390) << output;
}

TEST(Bench, EndsItselfAtTheTimeLimit) {
  BenchProcess bench(kElf, "at89s51", 1);
  ASSERT_FALSE(bench.Port().empty());
  EXPECT_EQ(bench.Process().WaitExit(10s), kTimeLimit);
  EXPECT_EQ(bench.DumpedFlash().size(), 4096u);
}

TEST(Bench, RefusesBadCommandLines) {
  struct Case {
    std::vector<std::string> Args;
    int Status;
  };
  const std::vector<Case> cases = {
      {{"--target", "at89s52"}, kBadCommandLine},                   // no firmware
      {{"--fw", kElf, "--target", "pic16f887a"}, kBadCommandLine},  // unknown model (names no chip)
      {{"--fw", kElf, "--speed", "fast"}, kBadCommandLine},         // not a number
      {{"--fw", kElf, "--max-seconds", "0"}, kBadCommandLine},      // no time at all
      {{"--fw", kElf, "--auto-reset", "--dump"}, kBadCommandLine},  // value missing
      {{"--fw", kElf, "--target", "m328p", "--fuses", "l=E2,h=1D9"},
       kBadCommandLine},                                                            // not a byte
      {{"--fw", kElf, "--target", "m328p", "--fuses", "x=E2"}, kBadCommandLine},    // no such fuse
      {{"--fw", kElf, "--target", "at89s52", "--fuses", "l=E2"}, kBadCommandLine},  // not an AVR
      {{"--fw", kElf, "--target", "m328p", "--crystal", "fast"}, kBadCommandLine},  // not MHz
      {{"--fw", "/nonexistent.elf", "--target", "none"}, kCannotStart}};            // cannot load
  for (const Case& c : cases) {
    std::vector<std::string> argv{SIMUNO_BENCH};
    argv.insert(argv.end(), c.Args.begin(), c.Args.end());
    qf::test::ChildProcess bench(argv);
    EXPECT_EQ(bench.WaitExit(10s), c.Status) << c.Args.back();
    EXPECT_EQ(bench.Output().find("PTY "), std::string::npos) << c.Args.back();
  }
}

}  // namespace
