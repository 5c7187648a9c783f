#include "arduino/stk500v2/target_clock.h"

#include <avr/pgmspace.h>
#include <stdbool.h>

#include "arduino/stk500v2/isp.h"
#include "arduino/stk500v2/oscillator.h"

// How the low fuse gives the clock (bit 7 CKDIV8, bits 3..0 CKSEL) on the families below.
enum { FUSES_MEGA, FUSES_TINY85 };

// The slowest clock each CKSEL value can mean, in kHz, before the divide by 8: the RC
// oscillators 10 % slow, crystals at the bottom of their range. 0: not known (an external
// clock unless it comes from D3, reserved values).
static const uint16_t slowest_khz[2][16] PROGMEM = {
    // ext, -, RC 8 MHz, 128 kHz, low-frequency crystal x2, full swing x2, low power crystal
    // 0.4-0.9, 0.9-3, 3-8, 8-16 MHz (two values each)
    [FUSES_MEGA] = {0, 0, 7200, 115, 32, 32, 400, 400, 400, 400, 900, 900, 3000, 3000, 8000, 8000},
    // ext, PLL 16 MHz, RC 8 MHz, ATtiny15 mode 1.6 MHz, 128 kHz, -, low-frequency crystal,
    // -, crystal ranges as above
    [FUSES_TINY85] = {0, 14400, 7200, 1440, 115, 0, 32, 0, 400, 400, 900, 900, 3000, 3000, 8000,
                      8000},
};

// Signature bytes 2 and 3 (after 1E) of the parts whose clock fuses are known.
static const struct {
  uint8_t family, device, fuses;
} parts[] PROGMEM = {
    {0x92, 0x05, FUSES_MEGA},    // ATmega48
    {0x92, 0x0A, FUSES_MEGA},    // ATmega48P
    {0x93, 0x0A, FUSES_MEGA},    // ATmega88
    {0x93, 0x0F, FUSES_MEGA},    // ATmega88P
    {0x94, 0x06, FUSES_MEGA},    // ATmega168
    {0x94, 0x0B, FUSES_MEGA},    // ATmega168P
    {0x95, 0x14, FUSES_MEGA},    // ATmega328
    {0x95, 0x0F, FUSES_MEGA},    // ATmega328P
    {0x96, 0x08, FUSES_MEGA},    // ATmega640
    {0x97, 0x03, FUSES_MEGA},    // ATmega1280
    {0x97, 0x04, FUSES_MEGA},    // ATmega1281
    {0x98, 0x01, FUSES_MEGA},    // ATmega2560
    {0x98, 0x02, FUSES_MEGA},    // ATmega2561
    {0x91, 0x08, FUSES_TINY85},  // ATtiny25
    {0x92, 0x06, FUSES_TINY85},  // ATtiny45
    {0x93, 0x0B, FUSES_TINY85},  // ATtiny85
};

// Straight on the ISP lines: target.c, which enters the target, calls down into this file.
static uint8_t read_byte(uint8_t b1, uint8_t b2, uint8_t b3) {
  const uint8_t command[4] = {b1, b2, b3, 0x00};
  uint8_t reply[4];
  isp_instruction(command, reply);
  return reply[3];
}

static uint8_t signature(uint8_t index) { return read_byte(0x30, 0x00, index); }

// The slowest clock the fuses allow, in kHz; 0 if not known.
static uint16_t slowest_clock_khz(uint8_t family, uint8_t device, uint8_t low_fuse) {
  for (uint8_t i = 0; i < sizeof parts / sizeof parts[0]; i++) {
    if (pgm_read_byte(&parts[i].family) != family || pgm_read_byte(&parts[i].device) != device)
      continue;
    // An external clock is known when it is the one on D3.
    uint16_t khz =
        (low_fuse & 0x0F) == 0
            ? (uint16_t)(oscillator_hz() / 1000)
            : pgm_read_word(&slowest_khz[pgm_read_byte(&parts[i].fuses)][low_fuse & 0x0F]);
    return low_fuse & 0x80 ? khz : khz / 8;  // CKDIV8 programmed (0) divides by 8
  }
  return 0;
}

// Phase more than 1.1 times the target clocks the datasheet asks for at the slowest clock.
// Where that clock is below 12 MHz the target may still run faster, up to where 3 clocks
// apply: 3 clocks at 12 MHz bound the phase too.
static uint16_t phase_for_khz(uint16_t khz) {
  uint8_t clocks = khz >= 12000 ? 3 : 2;
  uint32_t cycles = (uint32_t)clocks * (F_CPU / 1000UL) * 11 / (10UL * khz) + 1;
  uint16_t at_12_mhz = (uint16_t)(3 * (F_CPU / 1000UL) / 12000UL);
  return cycles > at_12_mhz ? (uint16_t)cycles : at_12_mhz;
}

void target_clock_choose(void) {
  const uint8_t family = signature(1), device = signature(2);
  const uint16_t khz = slowest_clock_khz(family, device, read_byte(0x50, 0x00, 0x00));
  isp_set_target_phase(khz ? phase_for_khz(khz) : 0);
  if (isp_phase() >= TARGET_ENTRY_PHASE) return;
  // Proof: the same bytes at the new clock.
  if (signature(1) != family || signature(2) != device) isp_set_target_phase(TARGET_ENTRY_PHASE);
}
