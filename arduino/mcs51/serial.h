// UART0 at 115200 baud, 8 data bits, no parity, 2 stop bits. Reception is interrupt-driven
// into a ring buffer, so characters keep arriving while the main loop waits for the target
// (a chip erase can take half a second).
#pragma once

#include <stdint.h>

void serial_init(void);
// The next received character, or -1 when none arrives within timeout_ms.
int16_t serial_read(uint16_t timeout_ms);
void serial_put(uint8_t c);
// One byte as two upper-case hex characters.
void serial_put_hex(uint8_t value);
