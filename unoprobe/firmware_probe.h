// Which of our programmer firmwares runs on the Uno: the probe of each sent at its own speed
// in turn, the first answer taken. The firmwares' READMEs describe the bytes.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/serial_port.h"

namespace qf::probe {

struct Identity {
  std::string Kind;     // stk500v2, mcs51 or pic16f
  std::string Version;  // e.g. 1.0
};

// One probe: the line it is sent on and its bytes.
struct ProbeStep {
  LineSettings Line;
  std::string Request;
};

// In the order they are sent: STK500v2 and MCS51 at 115200 (8N1, 8N2), then the PIC line at
// 19200, which ends with a line end so that no half line is left behind.
std::vector<ProbeStep> ProbeSteps();

// The identity in what came back for step `index`, once a whole answer is in; nothing while
// it is not (or never will be: garbage, another firmware's unknown-command answer).
std::optional<Identity> FindIdentity(std::size_t index, std::string_view received);

// Opens the port once per step; nothing when no firmware answered. A port that cannot be
// opened is said in *problem.
std::optional<Identity> ProbePort(const std::string& path, std::chrono::milliseconds wait,
                                  std::optional<PortProblem>* problem);

}  // namespace qf::probe
