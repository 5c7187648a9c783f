#include "arduino/stk500v2/probe.h"

#include <avr/pgmspace.h>
#include <stdint.h>

#include "arduino/stk500v2/frame.h"

// The version goes up with every change a host may notice.
static const char identity[] PROGMEM = "stk500v2 1.0";

bool probe_body_matches(void) {
  uint8_t q, f;
  return frame_size() == 3 && frame_next(&q) && frame_next(&f) && q == 'Q' && f == 'F';
}

void probe_answer(void) {
  const uint16_t length = sizeof identity - 1;
  answer_begin(2 + length);
  answer_put(PROBE_COMMAND);
  answer_put(0x00);  // STATUS_CMD_OK
  for (uint16_t i = 0; i < length; i++) answer_put(pgm_read_byte(&identity[i]));
  answer_end();
}
