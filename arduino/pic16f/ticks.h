// A millisecond count from Timer0 for every wait and time limit; each wait also feeds the
// watchdog, so only a firmware that stops waiting properly is reset by it.
#pragma once

#include <stdint.h>

void ticks_init(void);
uint16_t ticks_ms(void);
// Sleeps (idle mode) until the next interrupt: the timer tick or a received character.
void ticks_idle(void);
// Waits at least ms milliseconds.
void ticks_wait_ms(uint16_t ms);
