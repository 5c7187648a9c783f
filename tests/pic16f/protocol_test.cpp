// The firmware's line protocol as a host sees it on the serial port, with an empty shield:
// each case is a list of exchanges on a bench of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "frontend/core/device_tables.h"
#include "tests/support/bench_process.h"
#include "tests/support/serial_client.h"

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

// Reads until the text ends with suffix or timeout passes, in the bench's simulated time: the
// firmware's own time-outs (a cut-off packet) run on that clock, however busy the machine.
std::string ReadUntil(qf::test::SerialClient& port, const qf::test::BenchProcess& bench,
                      const std::string& suffix, std::chrono::milliseconds timeout) {
  const qf::test::Deadline deadline(bench.Clock(), timeout);
  std::string text;
  while (!text.ends_with(suffix) && !deadline.Passed()) {
    text += port.Receive(1, deadline.NextWait());
  }
  return text;
}

const std::string kVersion = "ProgramPIC 1.0\r\n";
const std::string kSet628a =
    "OK\r\nDeviceName: pic16f628a\r\nProgramRange: 0000-07FF\r\nConfigRange: 2000-2007\r\n"
    "DataRange: 2100-217F\r\n.\r\n";
const std::string kOk = "OK\r\n";
const std::string kError = "ERROR\r\n";

std::string Erased628aPacket(unsigned words) {
  std::string packet(1, static_cast<char>(2 * words));
  for (unsigned i = 0; i < words; ++i) {
    packet += "\xFF\x3F"s;
  }
  return packet;
}

struct Exchange {
  std::string Send;
  std::string Answer;  // exactly this, nothing more
};

struct ProtocolCase {
  const char* Name;
  std::vector<Exchange> Exchanges;
};

class Protocol : public testing::TestWithParam<ProtocolCase> {};

TEST_P(Protocol, AnswersExactly) {
  qf::test::BenchProcess bench(PIC16F_FIRMWARE, "none", 40);
  ASSERT_FALSE(bench.Port().empty());
  qf::test::SerialClient port(bench.Port(), bench.Clock(), qf::test::kPicFirmwareLine);
  for (const Exchange& e : GetParam().Exchanges) {
    port.Send(e.Send);
    const std::string got = e.Answer.empty() ? "" : ReadUntil(port, bench, e.Answer, 6s);
    EXPECT_EQ(got, e.Answer) << "after sending " << testing::PrintToString(e.Send);
    // Nothing follows the answer (one answer per line, no banner, no echo).
    EXPECT_EQ(port.Receive(1, 300ms), "") << "after sending " << testing::PrintToString(e.Send);
  }
  EXPECT_EQ(bench.Stop(), 0);
}

const std::string kLong64 = "PROGRAM_PIC_VERSION" + std::string(45, ' ');

INSTANTIATE_TEST_SUITE_P(
    Pic16f, Protocol,
    testing::Values(
        // The first line is answered by the version alone: a banner would put every later
        // answer one line out of step.
        ProtocolCase{"VersionFirst", {{"PROGRAM_PIC_VERSION\n", kVersion}}},
        ProtocolCase{"LineEndings",
                     {{"PROGRAM_PIC_VERSION\r", kVersion},
                      {"PROGRAM_PIC_VERSION\r\n", kVersion},
                      {"PROGRAM_PIC_VERSION\n\r", kVersion},
                      {"\n\r\n  \t \n", ""},
                      {"PROGRAM_PIC_VERSION\nPROGRAM_PIC_VERSION\r", kVersion + kVersion}}},
        ProtocolCase{
            "CaseAndBlanks",
            {{" \tprogram_Pic_version \t\n", kVersion}, {"\tsetdevice  PIC16F628A \n", kSet628a}}},
        // A line past 64 characters is an error, never a shorter command; blanks at its ends
        // do not count.
        ProtocolCase{"LongLines",
                     {{kLong64 + "EXTRA WORDS\n", kError},
                      {std::string(300, 'X') + "\n", kError},
                      {"PROGRAM_PIC_VERSION\n", kVersion},
                      {"   " + kLong64 + "   \t  \n", kVersion},
                      {"PROGRAM_PIC_VERSION" + std::string(45, 'X') + "\n", "NOTSUPPORTED\r\n"},
                      {"PROGRAM_PIC_VERSION" + std::string(46, 'X') + "\n", kError}}},
        ProtocolCase{"UnknownAndMalformed",
                     {{"FROB\n", "NOTSUPPORTED\r\n"},
                      {"READ 0-F\n", kError},  // no device chosen yet
                      {"SETDEVICE\n", kError},
                      {"SETDEVICE pic16f887a\n", kError},  // names no real chip
                      {"SETDEVICE pic16f628a extra\n", kError},
                      {"SETDEVICE pic16f628a\n", kSet628a},
                      {"READ 10-5\n", kError},
                      {"READ 7FF-2000\n", kError},
                      {"READ 800\n", kError},
                      {"READ 2008\n", kError},
                      {"READ 2180\n", kError},
                      {"READ 2G\n", kError},
                      {"READ 10000\n", kError},
                      {"READ\n", kError},
                      {"READBIN 0-\n", kError},
                      {"WRITE 2100\n", kError},
                      {"WRITE 2100 4000\n", kError},
                      {"WRITE 217F FF FF\n", kError},  // runs past the end of data memory
                      {"WRITEBIN 1000\n", kError},
                      {"ERASE SOMETIMES\n", kError},
                      {"DEVICE NOW\n", kError},
                      {"PWROFF\n", kOk}}},
        // Empty socket (or no 13 V): nothing drives the data line.
        ProtocolCase{"EmptySocket",
                     {{"DEVICE\n", kError}, {"DEVICE\n", kError}, {"PWROFF\n", kOk}}},
        // Erased cells read back what an empty socket gives, so writes of all ones verify.
        ProtocolCase{"ReadAndWriteErasedWords",
                     {{"SETDEVICE pic16f628a\n", kSet628a},
                      {"READ 7FE-7FF\n", "OK\r\n3FFF 3FFF\r\n.\r\n"},
                      {"READ 2100-2101\n", "OK\r\n00FF 00FF\r\n.\r\n"},
                      {"WRITE 0 3FFF 3FFF 3FFF 3FFF 3FFF\n", kOk},
                      {"WRITE FORCE 2100 FF FF\n", kOk},
                      {"READBIN 0000-0027\n",
                       "OK\r\n"s + Erased628aPacket(32) + Erased628aPacket(8) + "\0"s}}},
        ProtocolCase{"WritebinPackets",
                     {{"SETDEVICE pic16f628a\n", kSet628a},
                      {"WRITEBIN 0000\n", kOk},
                      // LF bytes before the first packet are the tail of a CRLF, not a length.
                      {"\n\x02\xFF\x3F"s, kOk},
                      {Erased628aPacket(5), kOk},  // later packets may be 10 bytes long
                      {Erased628aPacket(32), kOk},
                      {"\0"s, kOk},
                      // An odd length or one over 64 ends the transfer.
                      {"WRITEBIN 0000\n", kOk},
                      {"\x03\xFF\x3F\x77"s, kError},
                      {"PROGRAM_PIC_VERSION\n", kVersion},
                      {"WRITEBIN 0000\n", kOk},
                      {Erased628aPacket(33), kError},
                      {"PROGRAM_PIC_VERSION\n", kVersion},
                      {"WRITEBIN FORCE 07FE\n", kOk},
                      {Erased628aPacket(3), kError},  // third word past the end
                      {"PROGRAM_PIC_VERSION\n", kVersion}}},
        // A packet cut off: the firmware gives up on it and takes lines again.
        ProtocolCase{"WritebinCutOff",
                     {{"SETDEVICE pic16f628a\n", kSet628a},
                      {"WRITEBIN 0100\n", kOk},
                      {"\x14\xFF\x3F\xFF"s, kError},
                      {"PROGRAM_PIC_VERSION\n", kVersion}}},
        ProtocolCase{"WritebinSilent",
                     {{"SETDEVICE pic16f628a\n", kSet628a},
                      {"WRITEBIN 2100\n", kOk},
                      {"", kError},
                      {"PROGRAM_PIC_VERSION\n", kVersion}}}),
    [](const testing::TestParamInfo<ProtocolCase>& info) { return std::string(info.param.Name); });

TEST(Pic16f, HelpEndsWithDotLine) {
  qf::test::BenchProcess bench(PIC16F_FIRMWARE, "none", 30);
  ASSERT_FALSE(bench.Port().empty());
  qf::test::SerialClient port(bench.Port(), bench.Clock(), qf::test::kPicFirmwareLine);
  port.Send("help\n");
  const std::string text = ReadUntil(port, bench, "\r\n.\r\n", 5s);
  ASSERT_TRUE(text.ends_with("\r\n.\r\n")) << text;
  for (const char* command :
       {"DEVICE", "SETDEVICE", "DEVICES", "READBIN", "WRITEBIN", "ERASE", "PWROFF"}) {
    EXPECT_NE(text.find(command), std::string::npos) << command;
  }
  port.Send("PROGRAM_PIC_VERSION\n");
  EXPECT_EQ(ReadUntil(port, bench, kVersion, 2s), kVersion);
  EXPECT_EQ(bench.Stop(), 0);
}

// The front end's PIC list itself, so the two cannot drift apart.
std::vector<std::string> FrontEndPicNames() { return qf::BuildPicDeviceList(); }

TEST(Pic16f, DevicesCoversTheFrontEndList) {
  const std::vector<std::string> expected = FrontEndPicNames();
  ASSERT_GT(expected.size(), 20u);
  qf::test::BenchProcess bench(PIC16F_FIRMWARE, "none", 30);
  ASSERT_FALSE(bench.Port().empty());
  qf::test::SerialClient port(bench.Port(), bench.Clock(), qf::test::kPicFirmwareLine);
  port.Send("devices\n");
  const std::string text = ReadUntil(port, bench, "\r\n.\r\n", 5s);
  ASSERT_TRUE(text.starts_with("OK\r\n")) << text;
  std::set<std::string> listed;
  std::set<std::string> detected;
  const std::regex entry("([a-z0-9]+)(\\*?)");
  const std::string list = text.substr(4, text.size() - 4 - 5);
  for (std::sregex_iterator it(list.begin(), list.end(), entry), stop; it != stop; ++it) {
    listed.insert((*it)[1]);
    if ((*it)[2].length()) {
      detected.insert((*it)[1]);
    }
  }
  for (const std::string& name : expected) {
    if (name == "pic16f887a" || name == "auto-detect") {
      EXPECT_EQ(listed.count(name), 0u) << name;
    } else {
      EXPECT_EQ(listed.count(name), 1u) << name;
      // Every part but the 16F84 has a device ID.
      EXPECT_EQ(detected.count(name), name == "pic16f84" ? 0u : 1u) << name;
    }
  }
  // Each listed name is accepted by SETDEVICE.
  for (const std::string& name : listed) {
    port.Send("SETDEVICE " + name + "\n");
    const std::string answer = ReadUntil(port, bench, "\r\n.\r\n", 3s);
    EXPECT_TRUE(answer.starts_with("OK\r\nDeviceName: " + name + "\r\n")) << answer;
  }
  EXPECT_EQ(bench.Stop(), 0);
}

}  // namespace
