// What fuse values mean: the programmed bits by name and the clock source in words, from the
// datasheets' clock tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/core/avr_fuse_table.h"

namespace qf {

enum class ClockKind {
  Unknown,        // a setting this table does not decode
  Reserved,       // the datasheet reserves it
  Internal,       // an RC oscillator or the PLL inside the chip: runs in any socket
  Crystal,        // needs a crystal or resonator on XTAL1/XTAL2, or a clock on XTAL1
  ExternalRc,     // needs an RC network on XTAL1
  ExternalClock,  // runs only with a clock on XTAL1
};

struct ClockMeaning {
  ClockKind Kind = ClockKind::Unknown;
  std::string Source;          // "external crystal 8-16 MHz", "internal 128 kHz oscillator"
  bool Divided = false;        // CKDIV8 programmed
  bool HasDivider = false;     // the part has CKDIV8
  std::uint32_t LowestHz = 0;  // the slowest the chip may run at; 0: not known
  std::uint32_t Hz = 0;        // an internal clock's speed after the divider; 0: not fixed
  // "external crystal 8-16 MHz, CKDIV8 off"; "internal 128 kHz oscillator, CKDIV8 on: about
  // 16 kHz"
  std::string Text() const;
};

// The clock the low fuse value selects; empty for a part whose clock bits are not decoded.
std::optional<ClockMeaning> DecodeClock(const AvrFuseRow& row, std::uint8_t low);

// The slowest ISP clock (-B, in microseconds) at which the fuse dialog still reaches a chip.
inline constexpr int kFuseBitClock = 10;
// True when a chip at this clock needs an ISP clock slower than the fuse dialog's: SCK must
// stay below a quarter of the chip's clock.
bool NeedsSlowerIsp(const ClockMeaning& clock);

// "lfuse 62: CKSEL0 CKSEL2 CKSEL3 SUT0 CKDIV8 programmed" (or "nothing programmed").
std::string ProgrammedBitsLine(const FuseByteData& data, std::uint8_t value);

// What a bit does when programmed ("watchdog always on"); empty for an unknown name.
std::string_view BitMeaning(std::string_view name);

// "The chip runs at about 16 kHz: internal 128 kHz oscillator with CKDIV8."
std::string RunsAtLine(const ClockMeaning& clock);

// Lines that say what the values mean: one per byte given, and the clock source.
struct FuseValues {
  std::array<std::optional<std::uint8_t>, kFuseRowCount> Bytes{};
};
std::vector<std::string> MeaningLines(const AvrFuseRow& row, const FuseValues& values);

// Hexadecimal, two capital digits: 5 -> "05".
std::string HexPair(std::uint8_t value);

}  // namespace qf
