// What the files of the PIC model share: the configuration space's addresses, the timing
// constants in Uno cycles and the way the refusal log writes numbers.
#pragma once

#include <cstdint>
#include <string>

#include "simuno/isp_core.h"

namespace simuno::pic {

// Data setup and hold around the falling clock edge: at least 100 ns, two Uno cycles.
constexpr std::uint64_t kSetupHoldCycles = 2;
// Supplies switched off within 10 us of each other count as switched off together.
constexpr std::uint64_t kTogetherCycles = static_cast<std::uint64_t>(10 * kUnoClockHz / 1e6);
// Configuration space: user IDs at 2000-2003, the device ID at 2006, the configuration
// word at 2007 and, on parts with two, the second one at 2008.
constexpr std::uint16_t kConfigBase = 0x2000;
constexpr std::uint16_t kUserIdWords = 4;
constexpr std::uint16_t kDeviceIdWord = 0x2006;
constexpr std::uint16_t kConfigWord = 0x2007;
constexpr std::uint16_t kConfigWord2 = 0x2008;
// FOSC and MCLRE of the configuration word on the families that check them at power-up.
constexpr std::uint16_t kOscillatorBits = 0x0007;
constexpr std::uint16_t kMclrEnableBit = 0x0020;
// FOSC values of the internal oscillator: OSC pins as I/O, or OSC2 as CLKOUT.
constexpr unsigned kIntoscIo = 4;
constexpr unsigned kIntoscClkout = 5;
// Where a PIC hex file keeps the EEPROM, as a word address.
constexpr std::uint16_t kEepromHexBase = 0x2100;
constexpr std::uint16_t kErased = 0x3FFF;
constexpr std::uint16_t kBandgapBits = 0x3000;

// "3FFF": digits upper-case hex digits, zero-padded.
std::string Hex(unsigned value, int digits = 4);
// "12.5 us": Uno cycles as microseconds.
std::string Micros(std::uint64_t cycles);

}  // namespace simuno::pic
