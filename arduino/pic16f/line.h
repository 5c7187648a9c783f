// Command lines from the host: ended by CR, LF or CRLF, at most 64 characters kept (the rest
// dropped), upper-cased, blanks and tabs at both ends removed.
#pragma once

#include <stdint.h>

#define LINE_MAX 64

// Collects characters while they arrive. Returns the length of a finished non-blank line in
// line (NUL-terminated), 0 while none is complete, -1 when nothing arrived for timeout_ms.
int8_t line_poll(char *line, uint16_t timeout_ms);
