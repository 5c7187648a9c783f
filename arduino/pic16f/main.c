// PIC programmer for the Arduino Uno and the PIC shield: a line protocol on the serial port
// (see README.md), ICSP on D2/D4/D7/A1. The socket was made safe before main (board.c).
#include <avr/interrupt.h>
#include <avr/wdt.h>

#include "commands.h"
#include "line.h"
#include "pic_session.h"
#include "serial.h"
#include "ticks.h"

// The socket loses power after this long without a character from the host.
#define IDLE_POWER_OFF_MS 1000

int main(void) {
  ticks_init();
  serial_init();
  sei();
  // Every wait feeds it; it only fires if the firmware is stuck.
  wdt_enable(WDTO_2S);
  static char line[LINE_MAX + 1];
  for (;;) {
    const int8_t length = line_poll(line, IDLE_POWER_OFF_MS);
    if (length < 0) {
      pic_power_off();
    } else if (length > 0) {
      commands_run(line);
    }
  }
}
