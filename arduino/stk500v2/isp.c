#include "arduino/stk500v2/isp.h"

#include <avr/io.h>
#include <stdbool.h>
#include <util/delay_basic.h>

#include "arduino/common/shield.h"
#include "arduino/common/watchdog.h"
#include "arduino/stk500v2/clock.h"

// Cycles each SCK phase of the bit-banged loop spends outside its delay loop, from the end of
// the instruction that sets SCK to the end of the one that clears it and back (counted in
// the avr-gcc 5.4 -Os code: SCK high 6, SCK low 14 for a 0 bit and 15 for a 1, more between
// bytes). The nops in the loop put both at 2 modulo 4, so the 18-cycle phase of -B 1 comes
// out exact. Interrupts only lengthen a phase.
#define HIGH_OVERHEAD_CYCLES 6u
#define LOW_OVERHEAD_CYCLES 14u

// A hardware transfer (8 SCK periods, 64 us at the slowest divider used) that has not ended
// after this long never will: the unit left master mode or never started.
#define TRANSFER_TIMEOUT_TICKS 17  // clock_ticks(1)

static bool lines_taken;
static bool failed;  // the SPI unit stopped working in this session
static uint8_t sck_duration = 3;
static uint16_t target_phase;  // cycles, 0: not known
static uint16_t phase;         // in use
static bool use_hardware;
static uint8_t hardware_spcr;
static uint8_t hardware_spsr;
static uint16_t high_loops;  // _delay_loop_2 counts, 4 cycles each
static uint16_t low_loops;

// The shortest phase the bit-banged loop makes (low phase: overhead and one delay loop).
#define BITBANG_MIN_PHASE (LOW_OVERHEAD_CYCLES + 4u)

// The hardware dividers, fastest first: phase in cycles and the SPCR/SPSR bits.
static const struct {
  uint8_t phase, spcr, spsr;
} dividers[] = {
    {2, 0, 0},                       // F_CPU/4
    {4, _BV(SPR0), _BV(SPI2X)},      // F_CPU/8
    {8, _BV(SPR0), 0},               // F_CPU/16
    {16, _BV(SPR1), _BV(SPI2X)},     // F_CPU/32
    {32, _BV(SPR1), 0},              // F_CPU/64
    {64, _BV(SPR1) | _BV(SPR0), 0},  // F_CPU/128
};

// Cycles in half a period of frequency hz, rounded up: the shortest phase keeping SCK at or
// below hz.
static uint16_t phase_for(uint32_t hz) { return (uint16_t)((F_CPU + 2 * hz - 1) / (2 * hz)); }

// The shortest phase the host allows.
static uint16_t limit_phase(uint8_t duration) {
  switch (duration) {
    case 0:
      return phase_for(1843200UL);
    case 1:
      return phase_for(460800UL);
    case 2:
      return phase_for(115200UL);
    case 3:
      return phase_for(57600UL);
    default: {
      // Half of (24 d + 20) / 7.3728 MHz, in CPU cycles, rounded up.
      uint32_t numerator = (uint32_t)(24u * duration + 20u) * (F_CPU / 1600UL);
      return (uint16_t)((numerator + 9216UL - 1) / 9216UL);
    }
  }
}

// Without a bound from the target, the clocks this firmware always gave: 1 MHz for d = 0
// (the user asked for a fast target), 125 kHz for d = 1 (4 us phases: twice what a
// factory-fresh 1 MHz chip needs), the host's limit from d = 2 on.
static uint16_t unknown_target_phase(uint8_t duration) {
  return duration == 0 ? 8 : duration == 1 ? 64 : 0;
}

// Loop count making a phase of at least cycles long.
static uint16_t delay_loops(uint16_t cycles, uint16_t overhead) {
  return cycles > overhead + 4 ? (cycles - overhead + 3) / 4 : 1;
}

static void choose_clock(void) {
  uint16_t need = limit_phase(sck_duration);
  uint16_t bound = target_phase ? target_phase : unknown_target_phase(sck_duration);
  if (bound > need) need = bound;
  uint16_t bitbang_phase = need > BITBANG_MIN_PHASE ? need : BITBANG_MIN_PHASE;
  use_hardware = false;
  phase = bitbang_phase;
  for (uint8_t i = 0; i < sizeof dividers / sizeof dividers[0]; i++) {
    if (dividers[i].phase < need) continue;
    if (dividers[i].phase <= bitbang_phase) {
      use_hardware = true;
      phase = dividers[i].phase;
      hardware_spcr = _BV(SPE) | _BV(MSTR) | dividers[i].spcr;
      hardware_spsr = dividers[i].spsr;
    }
    break;
  }
  if (!use_hardware) {
    high_loops = delay_loops(need, HIGH_OVERHEAD_CYCLES);
    low_loops = delay_loops(need, LOW_OVERHEAD_CYCLES);
  }
  if (lines_taken) isp_take_lines();  // switch clocks at once
}

void isp_set_sck_duration(uint8_t duration) {
  sck_duration = duration;
  choose_clock();
}

void isp_set_target_phase(uint16_t cycles) {
  target_phase = cycles;
  choose_clock();
}

uint16_t isp_phase(void) { return phase; }

void isp_take_lines(void) {
  shield_take_spi_lines();  // MISO pulled up: an empty socket reads FF, not noise
  SPCR = 0;
  SPSR = use_hardware ? hardware_spsr : 0;
  SPCR = use_hardware ? hardware_spcr : 0;
  lines_taken = true;
  failed = false;
}

bool isp_failed(void) { return failed; }

void isp_release_lines(void) {
  lines_taken = false;
  SPCR = 0;
  shield_release_spi_lines();
}

// The loop counts come as arguments so they stay in registers across the four bytes of an
// instruction.
static inline __attribute__((always_inline)) uint8_t bitbang(uint8_t out, uint16_t low,
                                                             uint16_t high) {
  uint8_t in = 0;
  for (uint8_t bit = 0; bit < 8; bit++) {
    if (out & 0x80)
      PORTB |= SHIELD_MOSI;
    else
      PORTB &= ~SHIELD_MOSI;
    out <<= 1;
    __asm__ volatile("nop\n\tnop\n\tnop");
    _delay_loop_2(low);
    PORTB |= SHIELD_SCK;
    in <<= 1;
    if (PINB & SHIELD_MISO) in |= 1;
    __asm__ volatile("nop");
    _delay_loop_2(high);
    PORTB &= ~SHIELD_SCK;
  }
  return in;
}

static uint8_t hardware(uint8_t out) {
  SPDR = out;
  uint16_t deadline = clock_now() + TRANSFER_TIMEOUT_TICKS;
  while (!(SPSR & _BV(SPIF))) {
    if (clock_reached(deadline) && !(SPSR & _BV(SPIF))) break;
  }
  // A mode fault also sets SPIF, but clears MSTR.
  if (!(SPSR & _BV(SPIF)) || !(SPCR & _BV(MSTR))) {
    SPCR = 0;  // gives MOSI and SCK back to their port settings
    failed = true;
    return 0xFF;
  }
  return SPDR;
}

uint8_t isp_transfer(uint8_t out) {
  // Outside programming mode the lines are not ours (and the SPI unit, being off, would never
  // finish a transfer): what an idle MISO gives. The same once the unit has failed.
  if (!lines_taken || failed) return 0xFF;
  watchdog_feed();
  return use_hardware ? hardware(out) : bitbang(out, low_loops, high_loops);
}

void isp_instruction(const uint8_t out[4], uint8_t in[4]) {
  if (!lines_taken || failed) {
    for (uint8_t i = 0; i < 4; i++) in[i] = 0xFF;
    return;
  }
  watchdog_feed();
  if (use_hardware) {
    for (uint8_t i = 0; i < 4; i++) in[i] = failed ? 0xFF : hardware(out[i]);
    return;
  }
  const uint16_t low = low_loops, high = high_loops;
  for (uint8_t i = 0; i < 4; i++) in[i] = bitbang(out[i], low, high);
}
