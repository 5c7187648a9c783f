// The adapter's serial line: 115200 baud, 8 data bits, no parity, two stop bits, no flow
// control, pauses timed to the microsecond, and port problems in the flasher's own words.
#pragma once

#include <optional>
#include <string>

#include "common/serial_link.h"

namespace hexmulen {

// A port problem in the flasher's own words, where they differ from the standard ones.
std::string AdapterPortText(const qf::PortProblem& problem);

// Opens the adapter's port on `link` (made with AdapterPortText as its wording). On failure it
// stays closed (sends do nothing, receives find nothing) and the result says why, for the user.
std::optional<std::string> OpenAdapterPort(qf::SerialLink& link, const std::string& path);

}  // namespace hexmulen
