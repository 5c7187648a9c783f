// UART0 for a programmer firmware, 8 data bits, no parity. Reception is interrupt-driven into
// a ring buffer that holds a whole binary packet, so characters keep arriving while the main
// loop waits for the target (a chip erase can take half a second).
#pragma once

#include <stdbool.h>
#include <stdint.h>

// serial_init options.
#define SERIAL_DOUBLE_SPEED 0x01  // U2X0: the baud rate is F_CPU / (8 * (ubrr + 1))
#define SERIAL_TWO_STOP_BITS 0x02
#define SERIAL_SENDING_FEEDS_WATCHDOG 0x04  // a long answer counts as progress

// Sets the line up at F_CPU / (16 * (ubrr + 1)) baud (8, with SERIAL_DOUBLE_SPEED).
void serial_init(uint16_t ubrr, uint8_t options);
// The next received character, or -1 when none arrives within timeout_ms. Waiting for the
// host is progress: each tick of the wait feeds the watchdog.
int16_t serial_read(uint16_t timeout_ms);
// True if characters were lost (receive ring full, or the UART's own overrun) since the last
// call. A character read before this answers false came before any loss, so it is in order.
bool serial_take_overrun(void);
void serial_put(uint8_t c);
// One byte as two upper-case hex characters.
void serial_put_hex(uint8_t value);
// Four upper-case hex digits.
void serial_put_hex16(uint16_t value);
void serial_print(const char *text);
// A string in flash.
void serial_print_p(const char *text);
void serial_crlf(void);
