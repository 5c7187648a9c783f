/*
 * Receives by interrupt into a ring buffer and sends by polling. The interrupt moves only rx_head
 * and serial_read only rx_tail, both single bytes, so neither side needs a lock.
 */
#include "serial.h"

#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/pgmspace.h>
#include <avr/wdt.h>

#include "ticks.h"

#define RX_SIZE 128  // power of two, more than a 65-byte packet

static volatile uint8_t rx_buffer[RX_SIZE];
static volatile uint8_t rx_head;
static volatile uint8_t rx_tail;

ISR(USART_RX_vect) {
  const uint8_t c = UDR0;
  const uint8_t next = (rx_head + 1) & (RX_SIZE - 1);
  // Equal indices mean empty, so one slot stays free: 127 characters fit, and further ones are
  // dropped.
  if (next != rx_tail) {
    rx_buffer[rx_head] = c;
    rx_head = next;
  }
}

void serial_init(void) {
  // UBRR 51: 16 MHz / (16 * 52) = 19231 baud, 0.16 % fast.
  UCSR0A = 0;
  UBRR0 = 51;
  UCSR0C = _BV(UCSZ01) | _BV(UCSZ00);
  UCSR0B = _BV(RXCIE0) | _BV(RXEN0) | _BV(TXEN0);
}

int16_t serial_read(uint16_t timeout_ms) {
  const uint16_t start = ticks_ms();
  while (rx_head == rx_tail) {
    // The unsigned 16-bit difference survives the tick counter's wrap: from 65530 to 4 is 10 ms.
    if ((uint16_t)(ticks_ms() - start) >= timeout_ms) {
      return -1;
    }
    ticks_idle();
  }
  const uint8_t c = rx_buffer[rx_tail];
  // Moves on only after the byte is copied, since this frees the slot for the interrupt.
  rx_tail = (rx_tail + 1) & (RX_SIZE - 1);
  return c;
}

void serial_put(uint8_t c) {
  while (!(UCSR0A & _BV(UDRE0))) {
  }
  wdt_reset();  // a long answer (a whole READ) is progress too
  UDR0 = c;
}

void serial_print(const char *text) {
  while (*text) {
    serial_put((uint8_t)*text++);
  }
}

void serial_print_p(const char *text) {
  char c;
  while ((c = (char)pgm_read_byte(text++)) != 0) {
    serial_put((uint8_t)c);
  }
}

void serial_put_hex16(uint16_t value) {
  static const char digits[] = "0123456789ABCDEF";
  for (int8_t shift = 12; shift >= 0; shift -= 4) {
    serial_put((uint8_t)digits[(value >> shift) & 0x0F]);
  }
}

void serial_crlf(void) {
  serial_put('\r');
  serial_put('\n');
}
