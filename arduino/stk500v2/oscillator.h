// The clock output: Timer2 toggles D3 (OC2B) for a target set for an external clock, wired
// from D3 to the socket's XTAL1. It follows the STK500 oscillator parameters avrdude sends
// (`fosc` in its terminal mode).
#pragma once

#include <stdint.h>

// PARAM_OSC_PSCALE (0: off, 1..7: the STK500 prescalers 1, 8, 32, 64, 128, 256, 1024) and
// PARAM_OSC_CMATCH, which ask for 7.3728 MHz / (2 * prescaler * (cmatch + 1)). D3 gets the
// fastest frequency Timer2 makes at or below that; off, D3 floats.
void oscillator_set(uint8_t pscale, uint8_t cmatch);

// The frequency on D3 in Hz, 0 when off.
uint32_t oscillator_hz(void);
