// STK500v2 ISP programmer firmware for the Arduino Uno (ATmega328P, 16 MHz).
#include <avr/interrupt.h>

#include "arduino/common/watchdog.h"
#include "arduino/stk500v2/clock.h"
#include "arduino/stk500v2/commands.h"
#include "arduino/stk500v2/frame.h"
#include "arduino/stk500v2/serial.h"

// Seconds without a request before a session lets go of the target.
#define SILENCE_SECONDS 3

int main(void) {
  // Every shield line floats from reset on; the first ENTER takes them.
  clock_init();
  serial_init();
  commands_init();
  watchdog_start();
  sei();
  uint8_t quiet_seconds = 0;
  for (;;) {
    if (!frame_begin()) {
      // No request for a few seconds: the host is gone, or pausing for minutes in avrdude's
      // terminal mode. Either way the target gets its lines back.
      if (quiet_seconds < SILENCE_SECONDS && ++quiet_seconds == SILENCE_SECONDS) commands_silence();
      continue;
    }
    quiet_seconds = 0;
    uint8_t cmd;
    if (!frame_next(&cmd)) continue;
#ifdef WATCHDOG_TEST_STALL
    if (cmd == WATCHDOG_TEST_STALL)
      for (;;) {  // test builds only: a firmware that stops making progress
      }
#endif
    commands_run(cmd);
  }
}
