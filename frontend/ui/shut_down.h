// What the front end leaves on the plain terminal once the text interface has ended.
#pragma once

#include <cstdio>

namespace qf {

// Blanks the plain terminal after the text interface has ended: cursor home, 60 lines of 150
// blanks, cursor home again.
void ClearScreen(std::FILE* out);

}  // namespace qf
