// PIC programmer for the Arduino Uno and the PIC shield: a line protocol on the serial port
// (see README.md), ICSP on D2/D4/D7/A1. The socket was made safe before main (board.c).
#include <avr/interrupt.h>

#include "arduino/common/serial.h"
#include "arduino/common/ticks.h"
#include "arduino/common/watchdog.h"
#include "arduino/pic16f/commands.h"
#include "arduino/pic16f/line.h"
#include "arduino/pic16f/pic_session.h"

// The socket loses power after this long without a character from the host.
#define IDLE_POWER_OFF_MS 1000

int main(void) {
  ticks_init();
  // 19200 baud, 1 stop bit. UBRR 51: 16 MHz / (16 * 52) = 19231 baud, 0.16 % fast. A long
  // answer (a whole READ) feeds the watchdog as it goes out.
  serial_init(51, SERIAL_SENDING_FEEDS_WATCHDOG);
  sei();
  // Every wait feeds it; it only fires if the firmware is stuck.
  watchdog_start();
  static char line[LINE_MAX + 1];
  for (;;) {
    const int8_t length = line_poll(line, IDLE_POWER_OFF_MS);
    if (length == LINE_IDLE) {
      pic_power_off();
    } else if (length == LINE_TOO_LONG) {
      commands_refuse();
    } else if (length > 0) {
      commands_run(line);
    }
  }
}
