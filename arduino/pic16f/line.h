// Command lines from the host: ended by CR, LF or CRLF, upper-cased, blanks and tabs at both
// ends removed. A line longer than 64 characters once trimmed is refused as a whole, never
// cut to a shorter command. And the OK or ERROR that most answers are.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#define LINE_MAX 64

#define LINE_IDLE (-1)      // nothing arrived within the time-out; a half line is forgotten
#define LINE_TOO_LONG (-2)  // a line ended that did not fit

// Collects characters while they arrive. Returns the length of a finished non-blank line in
// line (NUL-terminated), 0 while none is complete, or LINE_IDLE / LINE_TOO_LONG.
int8_t line_poll(char *line, uint16_t timeout_ms);

// Drops what the host sends until the line has been quiet for a moment (at most a second):
// the rest of a packet refused by its length, or a new host's line that broke into a
// transfer.
void line_drain(void);
// For long answers: true when the host sent something meanwhile, which no host following the
// protocol does (it only speaks once it has the whole answer). The host went away and a new
// one speaks, or it gave up; what it sent is drained, since its answer would be out of step.
bool line_broken_in(void);

// The answer of most commands and of every packet: OK or ERROR, and CR LF.
void line_answer(bool ok);
