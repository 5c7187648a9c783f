// UART0 at 115200 baud 8N1, interrupt driven in both directions so the main loop can do SPI
// work while bytes arrive and leave.
#pragma once

#include <stdbool.h>
#include <stdint.h>

void serial_init(void);

// Takes the next received byte; false if none arrived within timeout_ticks clock ticks.
bool serial_read(uint8_t *byte, uint16_t timeout_ticks);

// True if a received byte is waiting (a host that sends while an answer is due has given up
// on it).
bool serial_pending(void);

// Queues a byte for sending, waiting while the send queue is full.
void serial_write(uint8_t byte);
