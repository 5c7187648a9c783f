// What tells the AVR parts on the bench apart on their serial programming interface: one row
// per part in avr_part.cpp, which the bench's registry walks.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "simuno/avr_clock.h"

namespace simuno {

struct AvrPart {
  std::string_view Name;  // avrdude's part name, as --target takes it
  std::array<std::uint8_t, 3> Signature;
  std::uint32_t FlashBytes;
  std::uint16_t FlashPageBytes;
  std::uint16_t EepromBytes;
  std::uint8_t EepromPageBytes;
  std::uint8_t LowFuse, HighFuse, ExtendedFuse;  // factory values
  std::uint8_t ExtendedFuseBits;  // bits of the extended fuse that exist; the rest read as 1
  std::uint8_t EesaveBit;         // bit of the high fuse that keeps EEPROM over a chip erase
  std::uint8_t RstdisblMask;      // high fuse: RSTDISBL (0: the part has none)
  std::uint8_t DwenMask;          // high fuse: DWEN (0: none)
  std::uint8_t SpienMask;         // high fuse: SPIEN, which ISP cannot change
  const CkselTable* Cksel;
  std::uint8_t Calibration;  // what Read Calibration Byte returns
};

// The part named (e.g. m328p), or nullptr.
const AvrPart* FindAvrPart(std::string_view name);

std::span<const AvrPart> AvrParts();

}  // namespace simuno
