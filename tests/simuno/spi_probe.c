// Test firmware for the bench's SPI paths. Bit-banged: on 'b' it puts an AT89S51/S52 into
// programming mode through D10..D13 at about 45 kHz and answers, as hex, the programming
// enable's fourth byte and the middle signature byte. On 'z' it lets go of the lines (MISO
// with its pull-up) and answers 'z'. The hardware SPI unit: 'h' and a digit d clock one byte
// at F_CPU / 4, 16, 64 or 128 (d = 0..3) with D10 driven high and MISO pulled up, and answer
// the Timer1 count from the SPDR write to SPIF and the byte read; 'f' enables the unit as a
// master with D10 an input without pull-up and answers SPCR and SPSR after it. The serial
// line: 's' and '1' or '2' sets that many stop bits; 't' sends ten 'U' back to back and
// answers the Timer1 count (F_CPU / 64) from the first UDR write to the last one's TXC; 'm'
// takes ten characters and answers the count from the first's RXC to the tenth's.
#include <avr/io.h>
#include <util/delay.h>

static void put(uint8_t c) {
  while (!(UCSR0A & _BV(UDRE0))) {
  }
  UDR0 = c;
}

static void put_hex(uint8_t value) {
  static const char digits[] = "0123456789ABCDEF";
  put(digits[value >> 4]);
  put(digits[value & 0x0F]);
}

static uint8_t receive(void) {
  while (!(UCSR0A & _BV(RXC0))) {
  }
  return UDR0;
}

static void hardware_transfer(uint8_t divider) {
  DDRB = _BV(PB2) | _BV(PB3) | _BV(PB5);
  PORTB = _BV(PB2) | _BV(PB4);
  SPCR = _BV(SPE) | _BV(MSTR) | (divider & 3);
  TCCR1A = 0;
  TCCR1B = _BV(CS10);
  TCNT1 = 0;
  SPDR = 0x00;
  while (!(SPSR & _BV(SPIF))) {
  }
  const uint16_t count = TCNT1;
  const uint8_t in = SPDR;
  SPCR = 0;
  put_hex(count >> 8);
  put_hex(count & 0xFF);
  put_hex(in);
}

static void mode_fault(void) {
  DDRB = _BV(PB3) | _BV(PB5);
  PORTB = 0;
  SPCR = _BV(SPE) | _BV(MSTR) | _BV(SPR1) | _BV(SPR0);
  const uint8_t spcr = SPCR;
  const uint8_t spsr = SPSR;
  SPCR = 0;
  put_hex(spcr);
  put_hex(spsr);
}

static uint8_t transfer(uint8_t out) {
  uint8_t in = 0;
  for (uint8_t i = 0; i < 8; ++i) {
    if (out & 0x80) {
      PORTB |= _BV(PB3);
    } else {
      PORTB &= ~_BV(PB3);
    }
    out <<= 1;
    _delay_us(11);
    PORTB |= _BV(PB5);
    in = (uint8_t)((in << 1) | ((PINB >> PB4) & 1));
    _delay_us(11);
    PORTB &= ~_BV(PB5);
  }
  return in;
}

static uint8_t instruction(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  transfer(a);
  transfer(b);
  transfer(c);
  return transfer(d);
}

static void start_timer(void) {
  TCCR1A = 0;
  TCCR1B = _BV(CS11) | _BV(CS10);
  TCNT1 = 0;
}

static void answer_count(uint16_t count) {
  put_hex((uint8_t)(count >> 8));
  put_hex((uint8_t)count);
}

static void send_burst(void) {
  start_timer();  // the line is idle: the host asked after the last answer had come
  for (uint8_t i = 0; i < 10; ++i) {
    put('U');
    UCSR0A |= _BV(TXC0);
  }
  while (!(UCSR0A & _BV(TXC0))) {
  }
  answer_count(TCNT1);
}

static void receive_burst(void) {
  receive();
  start_timer();
  for (uint8_t i = 1; i < 10; ++i) {
    receive();
  }
  answer_count(TCNT1);
}

int main(void) {
  UCSR0A = _BV(U2X0);
  UBRR0 = 16;
  UCSR0C = _BV(USBS0) | _BV(UCSZ01) | _BV(UCSZ00);
  UCSR0B = _BV(RXEN0) | _BV(TXEN0);
  DDRB = _BV(PB2) | _BV(PB3) | _BV(PB5);
  for (;;) {
    const uint8_t command = receive();
    if (command == 'h') {
      hardware_transfer(receive() - '0');
      continue;
    }
    if (command == 'f') {
      mode_fault();
      continue;
    }
    if (command == 's') {
      const uint8_t stops = receive();
      UCSR0C = (stops == '2' ? _BV(USBS0) : 0) | _BV(UCSZ01) | _BV(UCSZ00);
      put('s');
      continue;
    }
    if (command == 't') {
      send_burst();
      continue;
    }
    if (command == 'm') {
      receive_burst();
      continue;
    }
    if (command == 'z') {
      DDRB = 0;
      PORTB = _BV(PB4);
      put('z');
      continue;
    }
    if (command != 'b') {
      continue;
    }
    PORTB |= _BV(PB2);
    _delay_ms(20);
    put_hex(instruction(0xAC, 0x53, 0x00, 0x00));
    put_hex(instruction(0x28, 0x01, 0x00, 0x00));
    PORTB &= ~_BV(PB2);
  }
}
