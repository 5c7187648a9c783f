// A millisecond count from Timer0, for time limits while waiting on the host.
#pragma once

#include <stdint.h>

void ticks_init(void);
uint16_t ticks_ms(void);
