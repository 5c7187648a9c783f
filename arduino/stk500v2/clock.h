// Timer1 runs free at F_CPU/1024 (64 us a tick); every delay and timeout is measured on it.
#pragma once

#include <avr/io.h>
#include <stdbool.h>
#include <stdint.h>

void clock_init(void);

static inline uint16_t clock_now(void) { return TCNT1; }

// Ticks covering at least ms milliseconds.
uint16_t clock_ticks(uint16_t ms);

// True once the free-running counter has passed deadline (valid for up to 2 s ahead).
static inline bool clock_reached(uint16_t deadline) {
  return (int16_t)(clock_now() - deadline) >= 0;
}

void clock_wait_ms(uint16_t ms);

// Time since clock_span_start(), for spans longer than the counter's 2 s; it must be looked
// at (clock_span_over) at least every 4 s.
typedef struct {
  uint16_t last;
  uint32_t ticks;
} clock_span;

static inline void clock_span_start(clock_span *span) {
  span->last = clock_now();
  span->ticks = 0;
}

// True once more than ms milliseconds have passed since the start.
bool clock_span_over(clock_span *span, uint16_t ms);
