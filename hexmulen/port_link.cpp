#include "hexmulen/port_link.h"

#include <sys/prctl.h>

#include <cerrno>
#include <cstring>

namespace hexmulen {
namespace {

// The line as the adapter firmware sets its UART. It is left so at close, and HUPCL as found.
// A thousand waits of 1 ms was the flasher's patience with a full output queue; kept.
const qf::LineSettings kAdapterLine{.Baud = 115200,
                                    .TwoStopBits = true,
                                    .RestoreAtClose = false,
                                    .WriteStall = std::chrono::milliseconds(1000)};

}  // namespace

std::string AdapterPortText(const qf::PortProblem& problem) {
  using qf::PortStep;
  switch (problem.Step) {
    case PortStep::kOpen:
      if (problem.Error == ENOENT || problem.Error == ENODEV || problem.Error == ENXIO) {
        return "the device does not exist (is the adapter plugged in, and is this its port?)";
      }
      if (problem.Error == ENAMETOOLONG) return "the path is too long";
      break;
    case PortStep::kTerminal:
      return problem.Error == ENOTTY ? "it is not a serial port" : std::strerror(problem.Error);
    case PortStep::kRead:
      return std::strerror(problem.Error);
    case PortStep::kWriteStalled:
      return "the line does not take output";
    default:
      break;
  }
  return problem.Text;
}

std::optional<std::string> OpenAdapterPort(qf::SerialLink& link, const std::string& path) {
  if (const auto problem = link.Port().Open(path, kAdapterLine)) return AdapterPortText(*problem);
  // The default timer slack lets a sleep end up to 50 us late; the pauses are timed finer.
  ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  return std::nullopt;
}

}  // namespace hexmulen
