#include "isp.h"

#include <avr/io.h>
#include <stdbool.h>
#include <util/delay_basic.h>

#include "arduino/common/shield.h"
#include "arduino/common/watchdog.h"
#include "clock.h"

// Cycles each SCK phase of the bit-banged loop spends outside its delay call (counted in the
// avr-gcc 5.4 -Os code: SCK high 8, SCK low 14 or 15). Interrupts only lengthen a phase.
#define HIGH_OVERHEAD_CYCLES 8u
#define LOW_OVERHEAD_CYCLES 14u

// A hardware transfer (8 SCK periods, 64 us at the slowest divider used) that has not ended
// after this long never will: the unit left master mode or never started.
#define TRANSFER_TIMEOUT_MS 1

static bool attached;
static bool failed;  // the SPI unit stopped working in this session
static bool use_hardware;
static uint8_t hardware_spcr;
static uint16_t high_loops;  // _delay_loop_2 counts, 4 cycles each
static uint16_t low_loops;

static uint16_t half_period_cycles(uint8_t duration) {
  switch (duration) {
    case 2:
      return (F_CPU + 2 * 115200UL - 1) / (2 * 115200UL);
    case 3:
      return (F_CPU + 2 * 57600UL - 1) / (2 * 57600UL);
    default: {
      // Half of (24 d + 20) / 7.3728 MHz, in CPU cycles, rounded up.
      uint32_t numerator = (uint32_t)(24u * duration + 20u) * (F_CPU / 1600UL);
      return (uint16_t)((numerator + 9216UL - 1) / 9216UL);
    }
  }
}

// Loop count making a phase of at least cycles long.
static uint16_t delay_loops(uint16_t cycles, uint16_t overhead) {
  return cycles > overhead + 4 ? (cycles - overhead + 3) / 4 : 1;
}

void isp_set_sck_duration(uint8_t duration) {
  if (duration <= 1) {
    use_hardware = true;
    // F_CPU/16 = 1 MHz for the 1.8432 MHz limit. For 460.8 kHz (-B 1, the front end's
    // default) F_CPU/128 = 125 kHz: F_CPU/64 would give 2 us phases, exactly two clocks of
    // a factory-fresh 1 MHz target, where the datasheet asks for more than two.
    hardware_spcr = _BV(SPE) | _BV(MSTR) | (duration == 0 ? _BV(SPR0) : _BV(SPR1) | _BV(SPR0));
  } else {
    use_hardware = false;
    uint16_t cycles = half_period_cycles(duration);
    high_loops = delay_loops(cycles, HIGH_OVERHEAD_CYCLES);
    low_loops = delay_loops(cycles, LOW_OVERHEAD_CYCLES);
  }
  if (attached) isp_attach();  // switch clocks at once
}

void isp_attach(void) {
  shield_take_spi_lines();  // MISO pulled up: an empty socket reads FF, not noise
  SPSR = 0;
  SPCR = use_hardware ? hardware_spcr : 0;
  attached = true;
  failed = false;
}

bool isp_failed(void) { return failed; }

void isp_detach(void) {
  attached = false;
  SPCR = 0;
  shield_release_spi_lines();
}

static uint8_t bitbang(uint8_t out) {
  uint8_t in = 0;
  for (uint8_t bit = 0; bit < 8; bit++) {
    if (out & 0x80)
      PORTB |= SHIELD_MOSI;
    else
      PORTB &= ~SHIELD_MOSI;
    out <<= 1;
    _delay_loop_2(low_loops);
    PORTB |= SHIELD_SCK;
    in <<= 1;
    if (PINB & SHIELD_MISO) in |= 1;
    _delay_loop_2(high_loops);
    PORTB &= ~SHIELD_SCK;
  }
  return in;
}

static uint8_t hardware(uint8_t out) {
  SPDR = out;
  uint16_t deadline = clock_now() + clock_ticks(TRANSFER_TIMEOUT_MS);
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
  if (!attached || failed) return 0xFF;
  watchdog_feed();
  return use_hardware ? hardware(out) : bitbang(out);
}
