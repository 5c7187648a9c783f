// How an AVR chip sits on the bench: the fuses and lock byte it comes with, and the crystal
// on its board (the socket's XTAL1/XTAL2).
#pragma once

#include <cstdint>
#include <optional>

namespace simuno {

struct AvrBoard {
  // nullopt: the factory value
  std::optional<std::uint8_t> LowFuse, HighFuse, ExtendedFuse, Lock;
  double CrystalHz = 16e6;  // 0: no crystal
};

}  // namespace simuno
