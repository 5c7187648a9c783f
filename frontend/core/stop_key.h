// The key that stops a running tool, told from the bytes the terminal sent.
#pragma once

#include <string_view>

namespace qf {

// True for Ctrl+C anywhere in a read, or for a read of Esc alone (what the Esc key sends; the
// keys that start with Esc, Alt+X or an arrow, come with the rest of their sequence).
bool IsStopKey(std::string_view bytes);

}  // namespace qf
