#include "arduino/pic16f/icsp.h"

#include <avr/io.h>
#include <util/delay.h>

#include "arduino/pic16f/board.h"

// The programming documents give no clock high or low minimum, only 100 ns of data setup
// and hold around the falling edge, data out valid 80 ns after a rising edge, and 1 us
// between a command and what follows; 0.5 us phases keep a margin on all of them (interrupts
// only make phases longer). The gap comes after the last phase, so 1.5 us in all.
#define HALF_CLOCK_US 0.5
#define GAP_US 1

static bool powered;

static inline void clock_high(void) { PORTD |= BOARD_CLOCK; }
static inline void clock_low(void) { PORTD &= (uint8_t)~BOARD_CLOCK; }

static inline void data_out(bool level) {
  if (level) {
    PORTD |= BOARD_DATA;
  } else {
    PORTD &= (uint8_t)~BOARD_DATA;
  }
}

// Clock and data driven low, as the PIC wants them while its supply and MCLR change.
static inline void take_lines(void) {
  PORTD &= (uint8_t) ~(BOARD_CLOCK | BOARD_DATA);
  DDRD |= BOARD_CLOCK | BOARD_DATA;
}

// Clock and data undriven, no pull-up: a board on the ICSP header may use them.
static inline void release_lines(void) { DDRD &= (uint8_t) ~(BOARD_CLOCK | BOARD_DATA); }

// Data changes after the rising edge; the PIC latches it on the falling edge.
static void send_bits(uint16_t bits, uint8_t count) {
  for (uint8_t i = 0; i < count; ++i) {
    clock_high();
    data_out(bits & 1);
    _delay_us(HALF_CLOCK_US);
    clock_low();
    _delay_us(HALF_CLOCK_US);
    bits >>= 1;
  }
  data_out(false);
}

void icsp_wait_us(uint16_t us, void (*each_loop)(void)) {
  // Timer1 runs free at F_CPU / 8, 2 counts a microsecond; it only ever counts here.
  TCCR1A = 0;
  TCCR1B = _BV(CS11);
  uint16_t start = TCNT1;
  // In steps of at most 30 ms, well inside the counter's 32.7 ms.
  while (us) {
    const uint16_t step = us > 30000 ? 30000 : us;
    const uint16_t counts = (uint16_t)(step * 2);
    while ((uint16_t)(TCNT1 - start) < counts) {
      if (each_loop) {
        each_loop();
      }
    }
    start += counts;
    us -= step;
  }
}

void icsp_power_up(bool vpp_first) {
  take_lines();
  board_led(true);
  if (vpp_first) {
    PORTC &= (uint8_t)~BOARD_MCLR_HOLD;
    _delay_us(100);
    PORTD |= BOARD_VDD;
  } else {
    PORTD |= BOARD_VDD;
    _delay_us(50);
    PORTC &= (uint8_t)~BOARD_MCLR_HOLD;
  }
  _delay_ms(1);
  powered = true;
}

void icsp_power_down(bool vdd_first) {
  take_lines();
  if (vdd_first) {
    PORTD &= (uint8_t)~BOARD_VDD;
    PORTC |= BOARD_MCLR_HOLD;
  } else {
    PORTC |= BOARD_MCLR_HOLD;
    PORTD &= (uint8_t)~BOARD_VDD;
  }
  // With the supply off and MCLR at 0 V: nothing drives a target's lines while no session
  // runs.
  release_lines();
  board_led(false);
  powered = false;
}

bool icsp_powered(void) { return powered; }

void icsp_command(uint8_t command) {
  send_bits(command, 6);
  _delay_us(GAP_US);
}

void icsp_load(uint8_t command, uint16_t word) {
  send_bits(command, 6);
  _delay_us(GAP_US);
  // Start bit 0, 14 data bits, stop bit 0.
  send_bits((uint16_t)((word & 0x3FFF) << 1), 16);
  _delay_us(GAP_US);
}

uint16_t icsp_read(uint8_t command, bool prime_high) {
  send_bits(command, 6);
  data_out(prime_high);
  DDRD &= (uint8_t)~BOARD_DATA;  // with the port bit set this is the pull-up
  _delay_us(GAP_US);
  uint16_t word = 0;
  // The PIC drives from the 2nd rising edge to the 16th; bit n shows after rising edge n + 2.
  // Each sample enters at the top, so the one after edge k ends at bit k - 1 (no variable
  // shifts, which cost a loop each on the AVR).
  for (uint8_t i = 0; i < 16; ++i) {
    clock_high();
    _delay_us(HALF_CLOCK_US);
    word >>= 1;
    if (PIND & BOARD_DATA) {
      word |= 0x8000;
    }
    clock_low();
    _delay_us(HALF_CLOCK_US);
  }
  word = (word >> 1) & 0x3FFF;
  PORTD &= (uint8_t)~BOARD_DATA;
  DDRD |= BOARD_DATA;
  _delay_us(GAP_US);
  return word;
}
