#include "arduino/pic16f/board.h"

#include <avr/wdt.h>

// Runs before the C start-up copies .data and clears .bss. While the Uno sits in reset or in
// its boot loader A1 floats, the transistor is off and 13 V reaches MCLR; so the first thing
// done is to hold MCLR low and keep VDD off; the ICSP lines stay undriven. A watchdog reset leaves
// the watchdog running at its shortest period, so it is stopped here too (the reset flags must be
// cleared first or it cannot be stopped).
void board_safe_start(void) __attribute__((naked, used, section(".init3")));
void board_safe_start(void) {
  PORTC = BOARD_MCLR_HOLD;
  DDRC = BOARD_MCLR_HOLD | BOARD_LED;
  PORTD = 0;
  DDRD = BOARD_VDD;
  MCUSR = 0;
  wdt_disable();
}

void board_led(bool on) {
  if (on) {
    PORTC |= BOARD_LED;
  } else {
    PORTC &= (uint8_t)~BOARD_LED;
  }
}
