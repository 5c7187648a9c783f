#include "frontend/core/port_hint.h"

#include "frontend/core/config_record.h"

namespace qf {

std::optional<std::string> PortHint(Platform& platform, const std::string& portPath) {
  switch (platform.CheckPort(portPath)) {
    case PortState::Present:
      return std::nullopt;
    case PortState::NoPermission:
      return "No permission for " + portPath + ": the user must be in the dialout group";
    case PortState::Missing:
      break;
  }
  // Named as the Port Setting dialog names them.
  std::string present;
  for (std::string_view path : kPortPaths) {
    if (path == portPath || platform.CheckPort(std::string(path)) == PortState::Missing) continue;
    if (!present.empty()) present += ", ";
    present += path.substr(kPortDirectory.size());
  }
  // Short enough for an 80-column screen with a port or two.
  if (present.empty()) {
    return "No " + portPath + " nor any other port of Port -> Port Setting: Uno plugged in?";
  }
  return "No " + portPath + " here; present: " + present + " (choose in Port -> Port Setting)";
}

}  // namespace qf
