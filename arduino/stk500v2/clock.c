#include "arduino/stk500v2/clock.h"

void clock_init(void) {
  TCCR1A = 0;
  TCCR1B = _BV(CS12) | _BV(CS10);  // F_CPU/1024, normal mode
}

uint16_t clock_ticks(uint16_t ms) {
  // 1 ms = 15.625 ticks; round up and add one tick for the partial tick already running.
  return (uint16_t)(((uint32_t)ms * 125 + 7) / 8) + 1;
}

void clock_wait_ms(uint16_t ms) {
  uint16_t deadline = clock_now() + clock_ticks(ms);
  while (!clock_reached(deadline)) {
  }
}

bool clock_span_over(clock_span *span, uint16_t ms) {
  uint16_t now = clock_now();
  span->ticks += (uint16_t)(now - span->last);
  span->last = now;
  return span->ticks > (uint32_t)ms * 125 / 8;
}
