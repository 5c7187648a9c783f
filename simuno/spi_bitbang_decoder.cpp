/*
 * Rising edges gather MOSI bits, highest first, and falling edges use the same bit count to choose
 * the MISO bit.
 */
#include "simuno/spi_bitbang_decoder.h"

namespace simuno {

void SpiBitbangDecoder::NoteEdge(std::uint64_t cycle) {
  const std::uint64_t phase = cycle - lastEdge_;
  // Zero means no phase measured yet.
  if (timing_.ShortestHalfPeriod == 0 || phase < timing_.ShortestHalfPeriod) {
    timing_.ShortestHalfPeriod = phase;
  }
  lastEdge_ = cycle;
}

std::optional<SpiBitbangDecoder::Byte> SpiBitbangDecoder::Rise(std::uint64_t cycle, bool mosi) {
  if (bits_ == 0) {
    timing_ = SpiByteTiming{};
    timing_.StartCycle = cycle;
    lastEdge_ = cycle;
  } else {
    NoteEdge(cycle);
  }
  shiftIn_ = static_cast<std::uint8_t>((shiftIn_ << 1) | (mosi ? 1 : 0));
  if (++bits_ < 8) {
    return std::nullopt;
  }
  bits_ = 0;
  timing_.EndCycle = cycle;
  return Byte{shiftIn_, timing_};
}

void SpiBitbangDecoder::Fall(std::uint64_t cycle) {
  // The fall after a byte's eighth rise stays out of its timing.
  if (bits_ > 0) {
    NoteEdge(cycle);
  }
  // After three rises this gives bit 4; after the eighth, bit 7 of the next byte.
  misoLevel_ = (shiftOut_ >> (7 - bits_)) & 1;
}

void SpiBitbangDecoder::LoadMiso(std::uint8_t value, bool immediate) {
  shiftOut_ = value;
  if (immediate) {
    misoLevel_ = (value >> 7) & 1;
  }
}

void SpiBitbangDecoder::Resync() { bits_ = 0; }

}  // namespace simuno
