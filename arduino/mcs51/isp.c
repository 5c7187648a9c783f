#include "isp.h"

#include <avr/io.h>

#include "arduino/common/shield.h"
#include "arduino/common/watchdog.h"

void isp_init(void) {
  // Reset is an output from the start: it is also the SPI unit's SS pin, which must not be an
  // input in master mode.
  PORTB &= ~SHIELD_RESET;
  DDRB |= SHIELD_RESET;
  isp_release();
}

void isp_reset(bool high) {
  if (high) {
    PORTB |= SHIELD_RESET;
  } else {
    PORTB &= ~SHIELD_RESET;
  }
}

void isp_connect(uint8_t spi_mode) {
  // SCK stays low (CPOL 0) from here to the first transfer.
  PORTB &= ~(SHIELD_SCK | SHIELD_MOSI);
  DDRB |= SHIELD_SCK | SHIELD_MOSI;
  SPSR = 0;
  SPCR = _BV(SPE) | _BV(MSTR) | _BV(SPR1) | _BV(SPR0) | (spi_mode ? _BV(CPHA) : 0);
}

void isp_release(void) {
  SPCR = 0;
  DDRB &= ~(SHIELD_SCK | SHIELD_MOSI | SHIELD_MISO);
  PORTB &= ~(SHIELD_SCK | SHIELD_MOSI | SHIELD_MISO);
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
