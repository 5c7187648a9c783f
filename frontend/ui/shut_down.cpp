/*
 * Overwrites the terminal with blanks, using cursor codes and plain output, without asking for its
 * size.
 */
#include "frontend/ui/shut_down.h"

#include <string>

namespace qf {

void ClearScreen(std::FILE* out) {
  const std::string blanks(150, ' ');
  std::fputs("\x1b[1;1H", out);
  for (int i = 0; i < 60; ++i) {
    std::fputs(blanks.c_str(), out);
    std::fputc('\n', out);
  }
  std::fputs("\x1b[1;1H", out);
}

}  // namespace qf
