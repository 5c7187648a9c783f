// The PIC's serial programming interface on the shield: socket power in the order a family
// asks for, 6-bit commands and 16-clock data words, both least significant bit first.
#pragma once

#include <stdbool.h>
#include <stdint.h>

enum {
  ICSP_LOAD_CONFIG = 0x00,
  ICSP_LOAD_PROGRAM = 0x02,
  ICSP_LOAD_DATA = 0x03,
  ICSP_READ_PROGRAM = 0x04,
  ICSP_READ_DATA = 0x05,
  ICSP_INCREMENT = 0x06,
  ICSP_ERASE_SETUP1 = 0x01,
  ICSP_ERASE_SETUP2 = 0x07,
  ICSP_BEGIN_INTERNAL = 0x08,
  ICSP_BULK_ERASE_PROGRAM = 0x09,
  ICSP_END_SHORT = 0x0A,
  ICSP_BULK_ERASE_DATA = 0x0B,
  ICSP_END_LONG = 0x17,
  ICSP_BEGIN_EXTERNAL = 0x18,
  ICSP_CHIP_ERASE = 0x1F,
};

// Enters program/verify mode from a powered-off socket. vpp_first raises MCLR to 13 V before
// VDD; otherwise VDD comes first and MCLR follows within 50 us.
void icsp_power_up(bool vpp_first);
// vdd_first drops VDD an instruction before MCLR, otherwise MCLR goes first.
void icsp_power_down(bool vdd_first);
bool icsp_powered(void);

void icsp_command(uint8_t command);
void icsp_load(uint8_t command, uint16_t word);
// A read command and its data word. The data line is left at prime_high with the pull-up
// on (or low without it) while the PIC should take it over; a socket nobody drives reads
// back as that level.
uint16_t icsp_read(uint8_t command, bool prime_high);

// A programming cycle's wait, timed by Timer1 to the half microsecond: at least us, however
// often interrupts come. each_loop (unless null) runs all along: the watchdog, PENDING.
void icsp_wait_us(uint16_t us, void (*each_loop)(void));
