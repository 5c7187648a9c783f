/*
 * Ctrl+C counts anywhere in the bytes, Esc only when nothing else came.
 */
#include "frontend/core/stop_key.h"

namespace qf {

bool IsStopKey(std::string_view bytes) {
  if (bytes.find('\x03') != std::string_view::npos) return true;
  // Several Esc in one read also count; an empty read does not.
  return !bytes.empty() && bytes.find_first_not_of('\x1b') == std::string_view::npos;
}

}  // namespace qf
