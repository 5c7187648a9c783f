// UART0 at 19200 baud, 8N1. Reception runs in an interrupt into a ring that holds a whole
// binary packet with its length byte, so nothing is lost while the PIC is being programmed.
#pragma once

#include <stdint.h>

void serial_init(void);
// The next received byte, or -1 when none arrives within timeout_ms.
int16_t serial_read(uint16_t timeout_ms);
void serial_put(uint8_t c);
void serial_print(const char *text);
// A string in flash.
void serial_print_p(const char *text);
// Four upper-case hex digits.
void serial_put_hex16(uint16_t value);
void serial_crlf(void);
