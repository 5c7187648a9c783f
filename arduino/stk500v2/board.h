// Pins of the programmer shield on the Arduino Uno (all on port B of the ATmega328P).
#pragma once

#include <avr/io.h>

#define BOARD_RESET _BV(PB2) /* D10: target reset, active low for AVR targets */
#define BOARD_MOSI _BV(PB3)  /* D11 */
#define BOARD_MISO _BV(PB4)  /* D12 */
#define BOARD_SCK _BV(PB5)   /* D13 */

// 1 streams serial data into SPI work as it arrives (and back), 0 does one after the other.
#ifndef STK_OVERLAP
#define STK_OVERLAP 1
#endif
