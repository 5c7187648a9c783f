// The ATmega328P's data-space register addresses and bits that the bench reads or hooks.
#pragma once

#include <cstdint>

namespace simuno::atmega328p {

// Port registers: PINx, DDRx = PINx + 1, PORTx = PINx + 2.
constexpr unsigned kPinb = 0x23;
constexpr unsigned kDdrb = 0x24;
constexpr unsigned kPortb = 0x25;
constexpr unsigned kPinc = 0x26;
constexpr unsigned kDdrc = 0x27;
constexpr unsigned kPortc = 0x28;
constexpr unsigned kPind = 0x29;
constexpr unsigned kDdrd = 0x2A;
constexpr unsigned kPortd = 0x2B;

// SPI control, status and data.
constexpr unsigned kSpcr = 0x4C;
constexpr unsigned kSpsr = 0x4D;
constexpr unsigned kSpdr = 0x4E;
constexpr std::uint8_t kSpe = 1 << 6;    // SPCR: SPI enabled
constexpr std::uint8_t kMstr = 1 << 4;   // SPCR: master
constexpr std::uint8_t kSpi2x = 1 << 0;  // SPSR: double speed
constexpr std::uint8_t kWcol = 1 << 6;   // SPSR: write collision

// MCUSR and its reset cause flags.
constexpr unsigned kMcusr = 0x54;
constexpr std::uint8_t kPorf = 1 << 0;
constexpr std::uint8_t kExtrf = 1 << 1;

// MCUCR and its pull-up disable bit.
constexpr unsigned kMcucr = 0x55;
constexpr std::uint8_t kPud = 1 << 4;

// USART0: control and status, and the baud rate register.
constexpr unsigned kUcsr0a = 0xC0;
constexpr unsigned kUcsr0b = 0xC1;
constexpr unsigned kUcsr0c = 0xC2;
constexpr unsigned kUbrr0l = 0xC4;
constexpr unsigned kUbrr0h = 0xC5;
constexpr std::uint8_t kU2x0 = 1 << 1;    // UCSR0A: double speed
constexpr std::uint8_t kRxen0 = 1 << 4;   // UCSR0B: receiver enabled
constexpr std::uint8_t kUcsz02 = 1 << 2;  // UCSR0B: character size, bit 2
constexpr std::uint8_t kUpm01 = 1 << 5;   // UCSR0C: parity on
constexpr std::uint8_t kUpm00 = 1 << 4;   // UCSR0C: odd parity
constexpr std::uint8_t kUsbs0 = 1 << 3;   // UCSR0C: two stop bits
constexpr std::uint8_t kUcsz01 = 1 << 2;  // UCSR0C: character size, bit 1
constexpr std::uint8_t kUcsz00 = 1 << 1;  // UCSR0C: character size, bit 0

}  // namespace simuno::atmega328p
