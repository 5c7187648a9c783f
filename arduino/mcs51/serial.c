#include "serial.h"

#include <avr/interrupt.h>
#include <avr/io.h>

#include "arduino/common/watchdog.h"
#include "ticks.h"

#define RX_SIZE 128  // power of two

static volatile uint8_t rx_buffer[RX_SIZE];
static volatile uint8_t rx_head;
static volatile uint8_t rx_tail;

ISR(USART_RX_vect) {
  const uint8_t c = UDR0;
  const uint8_t next = (rx_head + 1) & (RX_SIZE - 1);
  if (next != rx_tail) {
    rx_buffer[rx_head] = c;
    rx_head = next;
  }
}

void serial_init(void) {
  // Double speed, UBRR 16: 16 MHz / (8 * 17) = 117647 baud, 2.1 % above 115200. Normal
  // speed would need UBRR 8, 3.5 % below, outside what the receivers tolerate.
  UCSR0A = _BV(U2X0);
  UBRR0 = 16;
  UCSR0C = _BV(USBS0) | _BV(UCSZ01) | _BV(UCSZ00);
  UCSR0B = _BV(RXCIE0) | _BV(RXEN0) | _BV(TXEN0);
}

int16_t serial_read(uint16_t timeout_ms) {
  const uint16_t start = ticks_ms();
  for (;;) {
    watchdog_feed();  // waiting for the host is progress
    cli();  // a character that comes after this check must still wake the sleep
    if (rx_head != rx_tail) {
      sei();
      break;
    }
    if ((uint16_t)(ticks_ms() - start) >= timeout_ms) {
      sei();
      return -1;
    }
    ticks_sleep();
  }
  const uint8_t c = rx_buffer[rx_tail];
  rx_tail = (rx_tail + 1) & (RX_SIZE - 1);
  return c;
}

void serial_put(uint8_t c) {
  while (!(UCSR0A & _BV(UDRE0))) {
  }
  UDR0 = c;
}

void serial_put_hex(uint8_t value) {
  static const char digits[] = "0123456789ABCDEF";
  serial_put(digits[value >> 4]);
  serial_put(digits[value & 0x0F]);
}
