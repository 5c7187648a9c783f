// Turns the SCK and MOSI pin levels of a bit-banged SPI master into bytes (mode 0: MOSI is
// sampled on the rising edge), and tells which level the slave drives on MISO (changed on
// the falling edge, the first bit of a byte valid before its first rising edge).
#pragma once

#include <cstdint>
#include <optional>

#include "simuno/target_model.h"

namespace simuno {

class SpiBitbangDecoder {
 public:
  struct Byte {
    std::uint8_t Value;
    SpiByteTiming Timing;
  };

  // A rising SCK edge with the MOSI level at that moment; the eighth gives the byte.
  std::optional<Byte> Rise(std::uint64_t cycle, bool mosi);
  // A falling SCK edge: MISO moves on to the next bit.
  void Fall(std::uint64_t cycle);
  // The byte the slave shifts out next. With immediate set its first bit goes on MISO now
  // (start of a transfer); otherwise at the next falling edge (right after a byte).
  void LoadMiso(std::uint8_t value, bool immediate);
  bool Miso() const { return misoLevel_; }
  // Forget a half-received byte (the reset line moved).
  void Resync();

 private:
  void NoteEdge(std::uint64_t cycle);

  int bits_ = 0;
  std::uint8_t shiftIn_ = 0;
  std::uint8_t shiftOut_ = 0xFF;
  bool misoLevel_ = true;
  std::uint64_t lastEdge_ = 0;
  SpiByteTiming timing_;
};

}  // namespace simuno
