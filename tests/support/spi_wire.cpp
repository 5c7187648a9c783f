/*
 * Keeps a running cycle count and stamps each byte exchanged with a chip model with its start, end
 * and clock phase.
 */
#include "tests/support/spi_wire.h"

namespace qf::test {
namespace {

constexpr double kUnoCyclesPerUs = 16;

}  // namespace

std::uint8_t SpiWire::Transfer(std::uint8_t value) {
  simuno::SpiByteTiming timing;
  timing.StartCycle = cycle_;
  // With a half period of 64 the byte ends 960 cycles after its start, and the next can start
  // after 1024 plus the gap.
  timing.EndCycle = cycle_ + 15 * halfPeriod_;
  timing.ShortestHalfPeriod = halfPeriod_;
  timing.SpiMode = spiMode_;
  const std::uint8_t answer = target_.ExchangeByte(value, timing);
  cycle_ += 16 * halfPeriod_ + byteGap_;
  return answer;
}

std::array<std::uint8_t, 4> SpiWire::Send(std::uint8_t a, std::uint8_t b, std::uint8_t c,
                                          std::uint8_t d) {
  return {Transfer(a), Transfer(b), Transfer(c), Transfer(d)};
}

void SpiWire::WaitUs(double micros) {
  cycle_ += static_cast<std::uint64_t>(micros * kUnoCyclesPerUs);
}

}  // namespace qf::test
