// The Uno's watchdog, for every programmer firmware: a firmware that stops making progress
// restarts within about 2 s instead of staying dead until a power cycle.
#pragma once

#include <avr/wdt.h>

// Starts the watchdog; from then on the firmware must feed it at least every 2 s.
static inline void watchdog_start(void) { wdt_enable(WDTO_2S); }

// Called where the firmware makes progress: a byte from the host or over SPI, an idle wait.
static inline void watchdog_feed(void) { wdt_reset(); }
