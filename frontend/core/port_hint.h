// The line that tells a user why a tool could not reach the Arduino, when the port says so.
#pragma once

#include <optional>
#include <string>

#include "frontend/core/platform.h"

namespace qf {

// For a tool that failed on portPath: when the port is missing, a line naming the ports of the
// Port Setting list that are there now (or saying there are none) and where to choose one;
// when it is there but may not be opened, a line about the dialout group. Nothing otherwise.
std::optional<std::string> PortHint(Platform& platform, const std::string& portPath);

}  // namespace qf
