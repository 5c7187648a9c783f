// The shield's programming lines: hardware SPI on D11 (MOSI), D12 (MISO), D13 (SCK) and the
// target's reset on D10. While the target runs, all four float.
#pragma once

#include <stdbool.h>
#include <stdint.h>

void isp_init(void);
// Drive the target's reset line (AT89S: high = reset / programming, low = run).
void isp_reset(bool high);
// Let go of the reset line; the chip's own pull-down holds RST low, so it runs.
void isp_release_reset(void);
// Take the SPI lines, in SPI mode 0 or 1, SCK at 16 MHz / 128 = 125 kHz, MISO pulled up.
// Reset must be driven first.
void isp_take_lines(uint8_t spi_mode);
// Let go of MOSI, SCK and MISO so the running target has its port pins to itself.
void isp_release_lines(void);
uint8_t isp_transfer(uint8_t value);
// A four-byte instruction; returns what the target sent during the fourth byte.
uint8_t isp_instruction(uint8_t a, uint8_t b, uint8_t c, uint8_t d);
