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

// UCSR0B and its receiver enable bit.
constexpr unsigned kUcsr0b = 0xC1;
constexpr std::uint8_t kRxen0 = 1 << 4;

}  // namespace simuno::atmega328p
