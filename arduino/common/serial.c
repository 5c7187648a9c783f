/*
 * Receives on UART0 by interrupt and transmits by polling. The receive interrupt fills a ring at
 * rx_head; serial_read empties it at rx_tail, sleeping between checks. A full ring or a hardware
 * overrun sets one shared flag, which serial_take_overrun returns and clears. All output goes
 * through serial_put, which blocks until the data register is free.
 */
#include "arduino/common/serial.h"

#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/pgmspace.h>
#include <util/atomic.h>

#include "arduino/common/ticks.h"
#include "arduino/common/watchdog.h"

#define RX_SIZE 128  // power of two, more than a 65-byte packet

static volatile uint8_t rx_buffer[RX_SIZE];
static volatile uint8_t rx_head;
static volatile uint8_t rx_tail;
static volatile uint8_t rx_lost;  // set when a character was dropped
static uint8_t line_options;

ISR(USART_RX_vect) {
  const uint8_t status = UCSR0A;  // DOR0 belongs to the character in UDR0: read before it
  const uint8_t c = UDR0;
  const uint8_t next = (rx_head + 1) & (RX_SIZE - 1);
  if (status & _BV(DOR0)) {
    rx_lost = 1;
  }
  // One slot stays empty so that equal indexes can only mean an empty ring; 127 characters fit.
  if (next != rx_tail) {
    rx_buffer[rx_head] = c;
    rx_head = next;
  } else {
    rx_lost = 1;
  }
}

bool serial_take_overrun(void) {
  bool lost;
  // A loss flagged by the interrupt between the read and the clear would otherwise be wiped
  // unreported.
  ATOMIC_BLOCK(ATOMIC_RESTORESTATE) {
    lost = rx_lost;
    rx_lost = 0;
  }
  return lost;
}

void serial_init(uint16_t ubrr, uint8_t options) {
  line_options = options;
  UCSR0A = (options & SERIAL_DOUBLE_SPEED) ? _BV(U2X0) : 0;
  UBRR0 = ubrr;
  UCSR0C = ((options & SERIAL_TWO_STOP_BITS) ? _BV(USBS0) : 0) | _BV(UCSZ01) | _BV(UCSZ00);
  UCSR0B = _BV(RXCIE0) | _BV(RXEN0) | _BV(TXEN0);
}

int16_t serial_read(uint16_t timeout_ms) {
  const uint16_t start = ticks_ms();
  for (;;) {
    watchdog_feed();
    cli();  // a character that comes after this check must still wake the sleep
    if (rx_head != rx_tail) {
      sei();
      break;
    }
    // The 16-bit difference survives the counter's wrap: start 65530 and now 4 give 10 ms.
    if ((uint16_t)(ticks_ms() - start) >= timeout_ms) {
      sei();
      return -1;
    }
    ticks_sleep();
  }
  // The interrupt leaves this slot alone until rx_tail moves on, so the character is copied first.
  const uint8_t c = rx_buffer[rx_tail];
  rx_tail = (rx_tail + 1) & (RX_SIZE - 1);
  return c;
}

void serial_put(uint8_t c) {
  while (!(UCSR0A & _BV(UDRE0))) {
  }
  if (line_options & SERIAL_SENDING_FEEDS_WATCHDOG) {
    watchdog_feed();
  }
  UDR0 = c;
}

void serial_put_hex(uint8_t value) {
  static const char digits[] = "0123456789ABCDEF";
  serial_put((uint8_t)digits[value >> 4]);
  serial_put((uint8_t)digits[value & 0x0F]);
}

void serial_put_hex16(uint16_t value) {
  serial_put_hex((uint8_t)(value >> 8));
  serial_put_hex((uint8_t)value);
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

void serial_crlf(void) {
  serial_put('\r');
  serial_put('\n');
}
