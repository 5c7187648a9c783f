/*
 * Checks the hint given for a chosen serial port, using a table of port states in place of real
 * devices. Each row sets up its own platform, asks PortHint about the chosen path and compares the
 * optional text. No text at all means the port can be used.
 */
#include "frontend/core/port_hint.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "tests/support/null_platform.h"

namespace qf {
namespace {

// Ports as a table says; every other file is missing.
class PortsPlatform final : public NullPlatform {
 public:
  explicit PortsPlatform(std::map<std::string, PortState> ports) : ports_(std::move(ports)) {}
  PortState CheckPort(const std::string& path) override {
    auto it = ports_.find(path);
    // An unlisted path must give Missing rather than fail, because PortHint also asks about ports
    // that a row doesn't name.
    return it == ports_.end() ? PortState::Missing : it->second;
  }

 private:
  std::map<std::string, PortState> ports_;
};

TEST(PortHint, SaysWhatThePortsOfTheListAreNow) {
  constexpr auto kThere = PortState::Present;
  constexpr auto kClosed = PortState::NoPermission;
  // A closed chosen port gets the permission text even when another port is open, as with ttyACM0
  // beside ttyUSB0. In the last row ttyUSB7 is present but outside the list, so the hint says
  // there is no other port.
  const struct {
    std::string Chosen;
    std::map<std::string, PortState> Ports;
    std::optional<std::string> Hint;
  } cases[] = {
      {"/dev/ttyUSB0", {{"/dev/ttyUSB0", kThere}}, std::nullopt},
      {"/dev/ttyACM0",
       {{"/dev/ttyACM0", kClosed}, {"/dev/ttyUSB0", kThere}},
       "No permission for /dev/ttyACM0: the user must be in the dialout group"},
      // Closed ports are there too; names outside the list are not offered.
      {"/dev/ttyUSB0",
       {{"/dev/ttyS0", kClosed}, {"/dev/ttyACM1", kThere}, {"/dev/ttyUSB7", kThere}},
       "No /dev/ttyUSB0 here; present: ttyACM1, ttyS0 (choose in Port -> Port Setting)"},
      {"/dev/ttyUSB1",
       {{"/dev/ttyUSB7", kThere}},
       "No /dev/ttyUSB1 nor any other port of Port -> Port Setting: Uno plugged in?"},
  };
  for (const auto& c : cases) {
    PortsPlatform platform(c.Ports);
    EXPECT_EQ(PortHint(platform, c.Chosen), c.Hint) << c.Chosen;
  }
}

}  // namespace
}  // namespace qf
