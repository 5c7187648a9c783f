// Runs before the C start-up code. A watchdog reset leaves the watchdog on at its shortest
// period (WDRF forces WDE), which would restart the Uno again before main() could set it, so
// the reset cause is cleared and the watchdog switched off first thing.
#include <avr/io.h>
#include <avr/wdt.h>

void watchdog_off_at_reset(void) __attribute__((naked, used, section(".init3")));

void watchdog_off_at_reset(void) {
  MCUSR = 0;
  wdt_disable();
}
