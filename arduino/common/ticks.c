#include "arduino/common/ticks.h"

#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>
#include <util/atomic.h>

static volatile uint16_t milliseconds;

ISR(TIMER0_COMPA_vect) { milliseconds++; }

void ticks_init(void) {
  // 16 MHz / 64 / 250 = 1 kHz
  TCCR0A = _BV(WGM01);
  OCR0A = 249;
  TCCR0B = _BV(CS01) | _BV(CS00);
  TIMSK0 = _BV(OCIE0A);
}

uint16_t ticks_ms(void) {
  uint16_t now;
  ATOMIC_BLOCK(ATOMIC_RESTORESTATE) { now = milliseconds; }
  return now;
}

void ticks_sleep(void) {
  // The instruction after sei runs before any pending interrupt: one that came after the
  // caller's check (made with interrupts off) wakes the sleep at once instead of being
  // slept through until the next tick.
  set_sleep_mode(SLEEP_MODE_IDLE);
  sleep_enable();
  sei();
  sleep_cpu();
  sleep_disable();
}

void ticks_wait_ms(uint16_t ms, void (*each_tick)(void)) {
  const uint16_t start = ticks_ms();
  // One tick more: the first one may come at once.
  while ((uint16_t)(ticks_ms() - start) <= ms) {
    if (each_tick) {
      each_tick();
    }
    cli();
    if ((uint16_t)(milliseconds - start) > ms) {
      sei();
      return;
    }
    ticks_sleep();
  }
}
