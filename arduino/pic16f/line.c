/*
 * Builds one command line across many calls, each taking at most one character, so the caller must
 * pass the same buffer of LINE_MAX + 1 bytes every time.
 */
#include "line.h"

#include <stdbool.h>

#include "arduino/common/serial.h"

static uint8_t length;
static bool blank = true;  // nothing but spaces and tabs so far

int8_t line_poll(char *line, uint16_t timeout_ms) {
  const int16_t c = serial_read(timeout_ms);
  if (c < 0) {
    return -1;
  }
  if (c == '\r' || c == '\n') {
    while (length && (line[length - 1] == ' ' || line[length - 1] == '\t')) {
      length--;
    }
    // The LF of a CRLF finds length 0 and returns 0.
    line[length] = 0;
    const int8_t done = (int8_t)length;
    length = 0;
    blank = true;
    return done;
  }
  if (blank && (c == ' ' || c == '\t')) {
    return 0;
  }
  blank = false;
  if (length < LINE_MAX) {
    line[length++] = (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : (char)c;
  }
  return 0;
}
