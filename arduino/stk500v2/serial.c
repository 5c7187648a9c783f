#include "arduino/stk500v2/serial.h"

#include <avr/interrupt.h>
#include <avr/io.h>
#include <util/atomic.h>

#include "arduino/stk500v2/clock.h"

// The receive queue holds a whole frame (at most 281 bytes) so a slow SPI clock never makes
// it drop bytes while a program command streams its data into the target.
#define RX_SIZE 512u
#define TX_SIZE 64u

static volatile uint8_t rx_queue[RX_SIZE];
static volatile uint16_t rx_head;  // written by the interrupt
static volatile uint16_t rx_tail;  // written by the main loop
static volatile uint8_t tx_queue[TX_SIZE];
static volatile uint8_t tx_head;
static volatile uint8_t tx_tail;

void serial_init(void) {
  // U2X with UBRR 16 gives 117647 baud, 2.1 % fast, the closest to 115200 at 16 MHz.
  UCSR0A = _BV(U2X0);
  UBRR0 = 16;
  UCSR0C = _BV(UCSZ01) | _BV(UCSZ00);
  UCSR0B = _BV(RXEN0) | _BV(TXEN0) | _BV(RXCIE0);
}

ISR(USART_RX_vect) {
  uint8_t byte = UDR0;
  uint16_t next = (rx_head + 1) & (RX_SIZE - 1);
  if (next != rx_tail) {  // on overflow the byte is lost and the frame's checksum fails
    rx_queue[rx_head] = byte;
    rx_head = next;
  }
}

ISR(USART_UDRE_vect) {
  if (tx_head == tx_tail) {
    UCSR0B &= ~_BV(UDRIE0);
    return;
  }
  UDR0 = tx_queue[tx_tail];
  tx_tail = (tx_tail + 1) & (TX_SIZE - 1);
}

bool serial_read(uint8_t *byte, uint16_t timeout_ticks) {
  uint16_t deadline = clock_now() + timeout_ticks;
  uint16_t head;
  for (;;) {
    ATOMIC_BLOCK(ATOMIC_RESTORESTATE) { head = rx_head; }
    if (head != rx_tail) break;
    if (clock_reached(deadline)) return false;
  }
  uint16_t tail = rx_tail;
  *byte = rx_queue[tail];
  ATOMIC_BLOCK(ATOMIC_RESTORESTATE) { rx_tail = (tail + 1) & (RX_SIZE - 1); }
  return true;
}

bool serial_pending(void) {
  uint16_t head;
  ATOMIC_BLOCK(ATOMIC_RESTORESTATE) { head = rx_head; }
  return head != rx_tail;
}

void serial_write(uint8_t byte) {
  uint8_t next = (tx_head + 1) & (TX_SIZE - 1);
  while (next == tx_tail) {
  }
  tx_queue[tx_head] = byte;
  tx_head = next;
  ATOMIC_BLOCK(ATOMIC_RESTORESTATE) { UCSR0B |= _BV(UDRIE0); }
}
