// MCS51 programmer: the adapter between the hexmulen flasher on the serial line and an AT89S
// chip on the shield. Commands are single characters; see README.md for the exchange.
#include <avr/interrupt.h>
#include <stdint.h>

#include "arduino/common/serial.h"
#include "arduino/common/ticks.h"
#include "arduino/common/watchdog.h"
#include "arduino/mcs51/commands.h"
#include "arduino/mcs51/isp.h"

int main(void) {
  isp_init();
  ticks_init();
  // 115200 baud, 2 stop bits. Double speed, UBRR 16: 16 MHz / (8 * 17) = 117647 baud, 2.1 %
  // above. Normal speed would need UBRR 8, 3.5 % below, outside what the receivers tolerate.
  serial_init(16, SERIAL_DOUBLE_SPEED | SERIAL_TWO_STOP_BITS);
  watchdog_start();
  sei();
  commands_init();
  for (;;) {
    const int16_t command = commands_next();
    if (command < 0) {
      commands_silence();
      continue;
    }
#ifdef WATCHDOG_TEST_STALL
    if (command == WATCHDOG_TEST_STALL) {
      for (;;) {  // test builds only: a firmware that stops making progress
      }
    }
#endif
    commands_run((uint8_t)command);
  }
}
