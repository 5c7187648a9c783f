#include "isp.h"

#include <avr/io.h>

#define PIN_RESET PB2 /* D10 */
#define PIN_MOSI PB3  /* D11 */
#define PIN_MISO PB4  /* D12 */
#define PIN_SCK PB5   /* D13 */

void isp_init(void) {
  // Reset is an output from the start: it is also the SPI unit's SS pin, which must not be an
  // input in master mode.
  PORTB &= ~_BV(PIN_RESET);
  DDRB |= _BV(PIN_RESET);
  isp_release();
}

void isp_reset(bool high) {
  if (high) {
    PORTB |= _BV(PIN_RESET);
  } else {
    PORTB &= ~_BV(PIN_RESET);
  }
}

void isp_connect(uint8_t spi_mode) {
  // SCK stays low (CPOL 0) from here to the first transfer.
  PORTB &= ~(_BV(PIN_SCK) | _BV(PIN_MOSI));
  DDRB |= _BV(PIN_SCK) | _BV(PIN_MOSI);
  SPSR = 0;
  SPCR = _BV(SPE) | _BV(MSTR) | _BV(SPR1) | _BV(SPR0) | (spi_mode ? _BV(CPHA) : 0);
}

void isp_release(void) {
  SPCR = 0;
  DDRB &= ~(_BV(PIN_SCK) | _BV(PIN_MOSI) | _BV(PIN_MISO));
  PORTB &= ~(_BV(PIN_SCK) | _BV(PIN_MOSI) | _BV(PIN_MISO));
}

uint8_t isp_transfer(uint8_t value) {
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
