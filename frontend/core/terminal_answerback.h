// Which terminals are known, by their TERM name, never to answer an answerback request (ENQ).
#pragma once

#include <string_view>

namespace qf {

// xterm and the terminals that call themselves xterm, screen, tmux and the Linux console send no
// answerback unless a user configured one, so asking for it only costs the wait for a reply.
bool AnswerbackNeverComes(std::string_view term);

}  // namespace qf
