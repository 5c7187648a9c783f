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

// MOSI and SCK driven low, MISO an input with its pull-up (an empty socket then reads FF, not
// noise). The SPI unit must be off, or the reset line driven (SS), before this.
static inline void shield_take_spi_lines(void) {
  PORTB = (PORTB & ~(SHIELD_MOSI | SHIELD_SCK)) | SHIELD_MISO;
  DDRB = (DDRB | SHIELD_MOSI | SHIELD_SCK) & ~SHIELD_MISO;
}

// MOSI, SCK and MISO floating, no pull-up. The SPI unit must be off first.
static inline void shield_release_spi_lines(void) {
  DDRB &= ~SHIELD_SPI_LINES;
  PORTB &= ~SHIELD_SPI_LINES;
}
