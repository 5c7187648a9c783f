// The serial port on a pseudo-terminal: what hexmulen's adapter protocol needs from it
// (waiting, counting, purging), a hang-up under an open port, and what each program leaves on
// the line at close.
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "common/serial_port.h"
#include "common/unique_fd.h"

namespace qf {
namespace {

using namespace std::chrono_literals;

// A pseudo-terminal pair: the test plays the device on the master side.
struct Terminal {
  Terminal() : Master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    if (Master.Valid() && ::grantpt(Master.Get()) == 0 && ::unlockpt(Master.Get()) == 0) {
      if (const char* name = ::ptsname(Master.Get())) Path = name;
    }
  }
  UniqueFd Master;
  std::string Path;
};

TEST(SerialPort, WaitsCountsAndPurgesWhatCame) {
  Terminal terminal;
  ASSERT_FALSE(terminal.Path.empty());
  SerialPort port;
  ASSERT_EQ(port.Open(terminal.Path, {.Baud = 115200, .TwoStopBits = true}), std::nullopt);
  EXPECT_FALSE(port.WaitForInput(0ms));
  EXPECT_EQ(port.Pending(), 0u);

  ASSERT_EQ(::write(terminal.Master.Get(), "abc", 3), 3);
  ASSERT_TRUE(port.WaitForInput(2s));
  EXPECT_EQ(port.Pending(), 3u);
  EXPECT_EQ(port.ReadByte(0ms), 'a');
  EXPECT_EQ(port.Pending(), 2u);
  port.Purge();
  EXPECT_EQ(port.Pending(), 0u);
  EXPECT_EQ(port.ReadByte(0ms), std::nullopt);
  EXPECT_EQ(port.Failure(), std::nullopt);

  ASSERT_TRUE(port.Write(std::string_view("xy")));
  char echoed[2] = {};
  ASSERT_EQ(::read(terminal.Master.Get(), echoed, 2), 2);
  EXPECT_EQ(std::string(echoed, 2), "xy");
}

TEST(SerialPort, AHangUpEndsReadsWithTheReason) {
  Terminal terminal;
  ASSERT_FALSE(terminal.Path.empty());
  SerialPort port;
  ASSERT_EQ(port.Open(terminal.Path, {.Baud = 19200}), std::nullopt);
  terminal.Master.Reset();
  EXPECT_EQ(port.ReadByte(2s), std::nullopt);
  const auto failure = port.Failure();
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->Text, "the line was hung up");
  EXPECT_FALSE(port.WaitForInput(0ms));
}

// quillpic puts the line back as it found it, without HUPCL so that closing does not reset the
// Arduino; hexmulen leaves the line as it set it up, HUPCL included.
TEST(SerialPort, LeavesTheLineAtCloseAsTheProgramAsks) {
  struct Case {
    bool RestoreAtClose;
    speed_t SpeedAfter;
    bool HangUpAfter;
  };
  for (const Case& c : {Case{true, B9600, false}, Case{false, B115200, true}}) {
    Terminal terminal;
    ASSERT_FALSE(terminal.Path.empty());
    // A second descriptor keeps the terminal and its settings between the port's open and close.
    UniqueFd other(::open(terminal.Path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    ASSERT_TRUE(other.Valid());
    struct termios before {};
    ASSERT_EQ(::tcgetattr(other.Get(), &before), 0);
    ::cfsetispeed(&before, B9600);
    ::cfsetospeed(&before, B9600);
    before.c_cflag |= HUPCL;
    ASSERT_EQ(::tcsetattr(other.Get(), TCSANOW, &before), 0);

    SerialPort port;
    ASSERT_EQ(port.Open(terminal.Path, {.Baud = 115200, .RestoreAtClose = c.RestoreAtClose}),
              std::nullopt);
    port.Close();
    struct termios after {};
    ASSERT_EQ(::tcgetattr(other.Get(), &after), 0);
    EXPECT_EQ(::cfgetospeed(&after), c.SpeedAfter) << c.RestoreAtClose;
    EXPECT_EQ((after.c_cflag & HUPCL) != 0, c.HangUpAfter) << c.RestoreAtClose;
  }
}

}  // namespace
}  // namespace qf
