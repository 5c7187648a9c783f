// STK500v2 ISP programmer firmware for the Arduino Uno (ATmega328P, 16 MHz).
#include <avr/interrupt.h>

#include "clock.h"
#include "commands.h"
#include "frame.h"
#include "serial.h"

int main(void) {
  clock_init();
  serial_init();
  commands_init();
  sei();
  for (;;) {
    frame_begin();
    uint8_t cmd;
    if (frame_next(&cmd)) commands_run(cmd);
  }
}
