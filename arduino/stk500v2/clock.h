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
