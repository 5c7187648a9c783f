// Pins of the PIC programmer shield on the Uno, and the activity LED.
#pragma once

#include <avr/io.h>
#include <stdbool.h>

// A1 drives the transistor that pulls MCLR down: high holds the PIC in reset at 0 V, low lets
// the 13 V pull-up through (VPP).
#define BOARD_MCLR_HOLD _BV(PC1)
#define BOARD_LED _BV(PC5)   /* A5, high = lit */
#define BOARD_VDD _BV(PD2)   /* D2, high = 5 V on the socket */
#define BOARD_CLOCK _BV(PD4) /* D4, ICSP clock */
#define BOARD_DATA _BV(PD7)  /* D7, ICSP data, both directions */

void board_led(bool on);
