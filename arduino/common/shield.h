// The programmer shield's target lines on the Uno, the same for every programmer firmware (all
// four on port B of the ATmega328P).
#pragma once

#include <avr/io.h>
#include <stdbool.h>

#define SHIELD_RESET _BV(PB2) /* D10: target reset; also the SPI unit's SS pin */
#define SHIELD_MOSI _BV(PB3)  /* D11 */
#define SHIELD_MISO _BV(PB4)  /* D12 */
#define SHIELD_SCK _BV(PB5)   /* D13 */

#define SHIELD_SPI_LINES (SHIELD_MOSI | SHIELD_MISO | SHIELD_SCK)

// Drives the reset line to level (PORT before DDR, so it never glitches on the way out).
static inline void shield_drive_reset(bool high) {
  if (high)
    PORTB |= SHIELD_RESET;
  else
    PORTB &= ~SHIELD_RESET;
  DDRB |= SHIELD_RESET;
}

// Lets go of the reset line. DDR before PORT: a line driven high passes through the weak
// pull-up, never through a driven low, which would reset an AVR target.
static inline void shield_release_reset(void) {
  DDRB &= ~SHIELD_RESET;
  PORTB &= ~SHIELD_RESET;
}
