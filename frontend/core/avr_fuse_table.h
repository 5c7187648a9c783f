// What every AVR part of the device list has in fuse and lock bytes: names, factory values,
// what ISP reads and writes, and the bits that can lock the chip out. The rows are generated
// (scripts/gen_avr_fuse_table.py); the meanings of the clock bits are in fuse_meaning.h.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "frontend/core/device_tables.h"

namespace qf {

// The fuse dialog's four rows. A part with a single fuse byte ("fuse") has it in the low row.
enum class FuseRow { Low = 0, High = 1, Extended = 2, Lock = 3 };
inline constexpr int kFuseRowCount = 4;

// How the clock-select bits of a part read (fuse_meaning.cpp decodes each family).
enum class ClockFamily {
  Unknown,      // no decoding: the datasheet says
  Mega328,      // CKSEL3..0: crystal ranges, 8 MHz RC, 128 kHz RC at 0011
  Tiny85,       // as Mega328, PLL at 0001, 128 kHz at 0100
  Tiny84,       // 128 kHz at 0100, no PLL
  Tiny861,      // PLL at 0001, 128 kHz at 0011
  Tiny2313,     // 4 MHz and 8 MHz RC, 128 kHz at 0110
  Tiny13,       // CKSEL1..0: 4.8 / 9.6 MHz RC, 128 kHz
  Tiny88,       // CKSEL1..0: 8 MHz RC, 128 kHz
  Mega8,        // 1-8 MHz RC, external RC, CKOPT crystals
  CrystalOrRc,  // only the external clock, the 8 MHz RC and the crystal ranges are common
};

struct FuseByteData {
  const char* Memory = nullptr;       // avrdude's memory name; null: the part has no such byte
  std::array<const char*, 8> Bits{};  // names, bit 0 first; null: unused
  std::uint8_t Factory = 0xFF;
  std::uint8_t Readable = 0;     // bits avrdude's ISP read carries; 0: not readable
  std::uint8_t Writable = 0;     // bits ISP can change
  std::uint8_t KeepOne = 0;      // unused or reserved bits: always written 1
  std::uint8_t IspGone = 0;      // programmed: no ISP ever again on this shield (RSTDISBL)
  std::uint8_t DebugWire = 0;    // programmed: ISP blocked until debugWIRE is turned off
  std::uint8_t LocksMemory = 0;  // programmed: flash and EEPROM locked until a chip erase
};

struct AvrFuseRow {
  const char* PartId;
  ClockFamily Clock = ClockFamily::Unknown;
  std::array<FuseByteData, kFuseRowCount> Bytes{};
};

extern const std::array<AvrFuseRow, kAvrDeviceCount> kAvrFuseRows;

inline const FuseByteData& FuseByteOf(const AvrFuseRow& row, FuseRow r) {
  return row.Bytes[static_cast<int>(r)];
}
inline bool HasFuseByte(const AvrFuseRow& row, FuseRow r) {
  return FuseByteOf(row, r).Memory != nullptr;
}

// The row of a device index (a bad index gives the row of fallback), or of a part id (null for
// an id not in the list).
const AvrFuseRow& AvrFuseRowAt(std::uint32_t index, std::uint32_t fallback);
const AvrFuseRow* AvrFuseRowOf(std::string_view partId);

// The bit's index in the byte, or -1.
int FuseBitIndex(const FuseByteData& data, std::string_view name);
// The named bits of a byte.
std::uint8_t NamedBits(const FuseByteData& data);

}  // namespace qf
