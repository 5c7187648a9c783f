#include "arduino/mcs51/isp.h"

#include <avr/io.h>

#include "arduino/common/shield.h"
#include "arduino/common/watchdog.h"

void isp_init(void) {
  // Every line floats until a command needs the chip.
  isp_release_lines();
  shield_release_reset();
}

void isp_reset(bool high) { shield_drive_reset(high); }

void isp_release_reset(void) { shield_release_reset(); }

void isp_take_lines(uint8_t spi_mode) {
  // Reset is driven by now: as an input that reads low, D10 (the unit's SS pin) would put the
  // unit into slave mode the moment it is enabled as master. SCK stays low (CPOL 0) from here
  // to the first transfer.
  SPCR = 0;
  shield_take_spi_lines();
  SPSR = 0;
  SPCR = _BV(SPE) | _BV(MSTR) | _BV(SPR1) | _BV(SPR0) | (spi_mode ? _BV(CPHA) : 0);
}

void isp_release_lines(void) {
  SPCR = 0;
  shield_release_spi_lines();
}

uint8_t isp_transfer(uint8_t value) {
  watchdog_feed();
  SPDR = value;
  while (!(SPSR & _BV(SPIF))) {
  }
  return SPDR;
}

uint8_t isp_instruction(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  isp_transfer(a);
  isp_transfer(b);
  isp_transfer(c);
  return isp_transfer(d);
}
