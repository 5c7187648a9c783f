// The programmer's side of the shield's SPI lines, played against a simuno chip model as the
// bench would drive it: the Uno's cycle count, bytes clocked with a chosen SCK phase and SPI
// mode, waits, and the target's reset line.
#pragma once

#include <array>
#include <cstdint>

#include "simuno/target_model.h"

namespace qf::test {

class SpiWire {
 public:
  explicit SpiWire(simuno::TargetModel& target) : target_(target) {}

  // One byte each way; the answer is what the target shifted out meanwhile.
  std::uint8_t Transfer(std::uint8_t value);
  // A four-byte instruction and the four answers.
  std::array<std::uint8_t, 4> Send(std::uint8_t a, std::uint8_t b, std::uint8_t c,
                                   std::uint8_t d = 0);
  void WaitUs(double micros);
  void WaitMs(double millis) { WaitUs(millis * 1000); }
  void SetReset(bool high) { target_.ResetLine(high, cycle_); }

  // SCK high and low phase, in Uno cycles; a byte takes 16 of them plus the gap.
  void SetHalfPeriod(std::uint64_t cycles) { halfPeriod_ = cycles; }
  // The SPI mode a hardware transfer reports, -1 for bit-banged bytes.
  void SetSpiMode(int mode) { spiMode_ = mode; }
  // Idle cycles after each byte.
  void SetByteGap(std::uint64_t cycles) { byteGap_ = cycles; }
  std::uint64_t Cycle() const { return cycle_; }

 private:
  simuno::TargetModel& target_;
  std::uint64_t cycle_ = 1000;
  std::uint64_t halfPeriod_ = 64;
  std::uint64_t byteGap_ = 0;
  int spiMode_ = -1;
};

}  // namespace qf::test
