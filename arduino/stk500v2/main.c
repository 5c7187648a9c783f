// STK500v2 ISP programmer firmware for the Arduino Uno (ATmega328P, 16 MHz).
#include <avr/interrupt.h>

#include "arduino/common/watchdog.h"
#include "clock.h"
#include "commands.h"
#include "frame.h"
#include "serial.h"

int main(void) {
  // Every shield line floats from reset on; the first ENTER takes them.
  clock_init();
  serial_init();
  commands_init();
  watchdog_start();
  sei();
  for (;;) {
    watchdog_feed();
    frame_begin();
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
