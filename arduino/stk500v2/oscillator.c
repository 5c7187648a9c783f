#include "arduino/stk500v2/oscillator.h"

#include <avr/io.h>
#include <avr/pgmspace.h>

#define OSCILLATOR_PIN _BV(PD3)  // D3, OC2B

// The STK500's prescalers and Timer2's are the same seven values.
static const uint16_t prescalers[7] PROGMEM = {1, 8, 32, 64, 128, 256, 1024};

static uint32_t hz;

void oscillator_set(uint8_t pscale, uint8_t cmatch) {
  TCCR2B = 0;
  TCCR2A = 0;
  hz = 0;
  if (pscale == 0 || pscale > 7) {
    DDRD &= ~OSCILLATOR_PIN;
    PORTD &= ~OSCILLATOR_PIN;
    return;
  }
  // Timer periods per half period of the asked frequency, 16 MHz against the STK500's
  // 7.3728 MHz: (cmatch + 1) * its prescaler * 625 / 288, over Timer2's prescaler, rounded up
  // so the frequency is never above the one asked for.
  const uint32_t stk_units = (uint32_t)(cmatch + 1) * pgm_read_word(&prescalers[pscale - 1]);
  for (uint8_t i = 0; i < 7; i++) {
    const uint16_t prescaler = pgm_read_word(&prescalers[i]);
    const uint32_t top = (stk_units * 625 + 288UL * prescaler - 1) / (288UL * prescaler);
    if (top > 256) continue;
    OCR2A = (uint8_t)(top - 1);
    OCR2B = 0;
    TCNT2 = 0;
    TCCR2A = _BV(COM2B0) | _BV(WGM21);  // CTC, OC2B toggles at every match
    TCCR2B = i + 1;                     // CS22..0: the prescaler's index + 1
    DDRD |= OSCILLATOR_PIN;
    hz = F_CPU / (2UL * prescaler * top);
    return;
  }
}

uint32_t oscillator_hz(void) { return hz; }
