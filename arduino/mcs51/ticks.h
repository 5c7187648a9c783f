// A millisecond count from Timer0, for time limits while waiting on the host.
#pragma once

#include <stdint.h>

void ticks_init(void);
uint16_t ticks_ms(void);
// Sleeps (idle mode) until the next interrupt: the timer tick, a received character. Call
// with interrupts off, right after finding nothing to do; they are on again afterwards.
void ticks_sleep(void);
// Waits at least ms milliseconds, asleep in between ticks.
void ticks_wait_ms(uint16_t ms);
