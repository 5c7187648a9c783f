// Byte transfers on the ISP lines: hardware SPI where one of its dividers fits, bit-banged
// SPI mode 0 for the clocks between and below them (the unit at 16 MHz cannot go below
// 125 kHz).
//
// The clock is given as an SCK phase (half a period) in CPU cycles. Two bounds decide it:
// the fastest clock the host allows (SCK_DURATION) and the slowest phase the target takes.
// The clock used is the fastest one that keeps both.
#pragma once

#include <stdbool.h>
#include <stdint.h>

// The host's limit, SCK_DURATION as avrdude computes it from -B: 0 -> at most 1.8432 MHz,
// 1 -> 460.8 kHz, 2 -> 115.2 kHz, 3 -> 57.6 kHz, d >= 4 -> 7.3728 MHz / (24 d + 20).
void isp_set_sck_duration(uint8_t duration);

// The target's bound: phases of at least cycles (0: none known; the clock is then the one
// this firmware always gave that SCK_DURATION, see isp.c).
void isp_set_target_phase(uint16_t cycles);

// The phase in use, in CPU cycles.
uint16_t isp_phase(void);

// Drives MOSI and SCK low (SCK must be low while the target enters programming mode), pulls
// MISO up so an empty socket reads FF, and for the hardware clocks starts the SPI unit as
// master. The reset line (SS) must be driven first.
void isp_take_lines(void);

// Lets MOSI, SCK and MISO float (no pull-up) so the target can run on its own.
void isp_release_lines(void);

// Clocks one byte out and returns the byte clocked in (FF outside programming mode, and once
// the SPI unit has failed).
uint8_t isp_transfer(uint8_t out);

// The same for the four bytes of an instruction, with less time between the bytes.
void isp_instruction(const uint8_t out[4], uint8_t in[4]);

// True once a hardware transfer did not end since the lines were last taken.
bool isp_failed(void);
