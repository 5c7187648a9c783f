/*
 * Finds rows of the AVR fuse table by index or by part id, and bits by name within one fuse byte.
 * A null entry in Bits is a bit without a name, which both bit functions skip.
 */
#include "frontend/core/avr_fuse_table.h"

namespace qf {

const AvrFuseRow& AvrFuseRowAt(std::uint32_t index, std::uint32_t fallback) {
  return kAvrFuseRows[ValidAvrIndex(index, fallback)];
}

const AvrFuseRow* AvrFuseRowOf(std::string_view partId) {
  for (const AvrFuseRow& row : kAvrFuseRows) {
    if (partId == row.PartId) return &row;
  }
  return nullptr;
}

int FuseBitIndex(const FuseByteData& data, std::string_view name) {
  for (int i = 0; i < 8; ++i) {
    if (data.Bits[i] != nullptr && name == data.Bits[i]) return i;
  }
  return -1;
}

std::uint8_t NamedBits(const FuseByteData& data) {
  std::uint8_t mask = 0;
  for (int i = 0; i < 8; ++i) {
    if (data.Bits[i] != nullptr) mask |= static_cast<std::uint8_t>(1u << i);
  }
  return mask;
}

}  // namespace qf
