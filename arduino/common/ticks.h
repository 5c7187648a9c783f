// A millisecond count from Timer0 for every wait and time limit of a programmer firmware.
#pragma once

#include <stdint.h>

void ticks_init(void);
uint16_t ticks_ms(void);
// Sleeps (idle mode) until the next interrupt: the timer tick, a received character. Call
// with interrupts off, right after finding nothing to do; they are on again afterwards.
void ticks_sleep(void);
// Waits at least ms milliseconds, asleep between ticks. Unless null, each_tick runs (with
// interrupts on) before every sleep: where a firmware feeds its watchdog during waits or tells
// its host that it is still busy.
void ticks_wait_ms(uint16_t ms, void (*each_tick)(void));
