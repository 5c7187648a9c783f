/* Test firmware for the bench's PIC shield wiring: on 'p' (VPP first) or 'd' (VDD first) it
 * enters program mode, reads the device ID word at 2006 over ICSP and answers it as four hex
 * digits, then switches the PIC off. A1 high and D2 low come first, so MCLR never sees 13 V
 * while the probe starts. */
#include <avr/io.h>
#include <util/delay.h>

#define MCLR_OFF _BV(PC1) /* A1 high: the transistor holds MCLR at 0 V */
#define VDD _BV(PD2)
#define CLK _BV(PD4)
#define DAT _BV(PD7)

static void put(uint8_t c) {
  while (!(UCSR0A & _BV(UDRE0))) {
  }
  UDR0 = c;
}

static void put_hex(uint16_t value) {
  static const char digits[] = "0123456789ABCDEF";
  for (int8_t shift = 12; shift >= 0; shift -= 4) {
    put(digits[(value >> shift) & 0x0F]);
  }
}

static void clock_bit(uint8_t high) {
  if (high) {
    PORTD |= DAT;
  } else {
    PORTD &= ~DAT;
  }
  PORTD |= CLK;
  _delay_us(1);
  PORTD &= ~CLK;
  _delay_us(1);
}

static void command(uint8_t code) {
  for (uint8_t i = 0; i < 6; ++i) {
    clock_bit((code >> i) & 1);
  }
  _delay_us(2);
}

static void load(uint16_t word) {
  clock_bit(0);
  for (uint8_t i = 0; i < 14; ++i) {
    clock_bit((word >> i) & 1);
  }
  clock_bit(0);
  _delay_us(2);
}

static uint16_t read_word(void) {
  uint16_t value = 0;
  DDRD &= ~DAT;
  PORTD |= DAT; /* pull-up: an empty socket reads all ones */
  for (uint8_t clock = 1; clock <= 16; ++clock) {
    PORTD |= CLK;
    _delay_us(1);
    if (clock >= 2 && clock <= 15 && (PIND & DAT)) {
      value |= (uint16_t)1 << (clock - 2);
    }
    PORTD &= ~CLK;
    _delay_us(1);
  }
  PORTD &= ~DAT;
  DDRD |= DAT;
  _delay_us(2);
  return value;
}

static void power_up(uint8_t vpp_first) {
  if (vpp_first) {
    PORTC &= ~MCLR_OFF;
    _delay_us(20);
    PORTD |= VDD;
  } else {
    PORTD |= VDD;
    _delay_us(20);
    PORTC &= ~MCLR_OFF;
  }
  _delay_us(20);
}

static void power_down(void) {
  PORTC |= MCLR_OFF;
  PORTD &= ~VDD;
}

int main(void) {
  PORTC |= MCLR_OFF;
  DDRC |= MCLR_OFF;
  PORTD &= ~(VDD | CLK | DAT);
  DDRD |= VDD | CLK | DAT;
  UCSR0A = _BV(U2X0);
  UBRR0 = 16;
  UCSR0C = _BV(USBS0) | _BV(UCSZ01) | _BV(UCSZ00);
  UCSR0B = _BV(RXEN0) | _BV(TXEN0);
  for (;;) {
    while (!(UCSR0A & _BV(RXC0))) {
    }
    const uint8_t c = UDR0;
    if (c != 'p' && c != 'd') {
      continue;
    }
    power_up(c == 'p');
    command(0x00);
    load(0x3FFF);
    for (uint8_t i = 0; i < 6; ++i) {
      command(0x06);
    }
    command(0x04);
    put_hex(read_word());
    power_down();
  }
}
