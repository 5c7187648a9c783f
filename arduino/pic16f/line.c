#include "arduino/pic16f/line.h"

#include <avr/pgmspace.h>

#include "arduino/common/serial.h"
#include "arduino/common/ticks.h"

// Quiet this long between two bytes: the host has sent all it had in one go.
#define QUIET_MS 10
#define DRAIN_MAX_MS 1000

static uint8_t length;
static uint8_t blanks;  // blanks after the last character kept, written out only if more follows
static bool started;    // a character other than a blank came
static bool too_long;

static void forget(void) {
  length = 0;
  blanks = 0;
  started = false;
  too_long = false;
}

int8_t line_poll(char *line, uint16_t timeout_ms) {
  const int16_t c = serial_read(timeout_ms);
  if (c < 0) {
    // The host went quiet halfway through a line: the next host must not inherit it.
    forget();
    return LINE_IDLE;
  }
  if (c == '\r' || c == '\n') {
    line[length] = 0;
    const int8_t done = too_long ? LINE_TOO_LONG : (int8_t)length;
    forget();
    return done;
  }
  if (c == ' ' || c == '\t') {
    if (started && blanks < 255) {
      blanks++;
    }
    return 0;
  }
  if (too_long || (uint16_t)length + blanks + 1 > LINE_MAX) {
    too_long = true;
    return 0;
  }
  for (; blanks; --blanks) {
    line[length++] = ' ';
  }
  line[length++] = (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : (char)c;
  started = true;
  return 0;
}

void line_drain(void) {
  const uint16_t start = ticks_ms();
  while (serial_read(QUIET_MS) >= 0 && (uint16_t)(ticks_ms() - start) < DRAIN_MAX_MS) {
  }
  forget();
}

void line_answer(bool ok) {
  serial_print_p(ok ? PSTR("OK") : PSTR("ERROR"));
  serial_crlf();
}

bool line_broken_in(void) {
  if (serial_read(0) < 0) {
    return false;
  }
  line_drain();
  return true;
}
