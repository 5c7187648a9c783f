// Byte transfers on the ISP lines: hardware SPI for the fast clocks, bit-banged SPI mode 0
// for the slow ones (the hardware unit at 16 MHz cannot go below 125 kHz).
#pragma once

#include <stdbool.h>
#include <stdint.h>

// Chooses the SCK for an SCK_DURATION value as avrdude computes it from -B:
// 0 -> at most 1.8432 MHz, 1 -> 460.8 kHz, 2 -> 115.2 kHz, 3 -> 57.6 kHz,
// d >= 4 -> 7.3728 MHz / (24 d + 20). The clock used is the fastest one not above that,
// except for d = 1, which gets 125 kHz so that a factory-fresh 1 MHz target takes it.
void isp_set_sck_duration(uint8_t duration);

// Drives MOSI and SCK low (SCK must be low while the target enters programming mode), pulls
// MISO up so an empty socket reads FF, and for the fast clocks starts the SPI unit as master.
// The reset line (SS) must be driven first.
void isp_attach(void);

// Lets MOSI, SCK and MISO float (no pull-up) so the target can run on its own.
void isp_detach(void);

// Clocks one byte out and returns the byte clocked in (FF outside programming mode, and once
// the SPI unit has failed).
uint8_t isp_transfer(uint8_t out);

// True once a hardware transfer did not end since the last attach.
bool isp_failed(void);
