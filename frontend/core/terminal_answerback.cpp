/*
 * Compares by prefix, so "xterm-256color" counts as xterm, while an empty name matches nothing.
 */
#include "frontend/core/terminal_answerback.h"

namespace qf {

bool AnswerbackNeverComes(std::string_view term) {
  for (std::string_view family : {"xterm", "screen", "tmux", "linux"}) {
    if (term.starts_with(family)) return true;
  }
  return false;
}

}  // namespace qf
