// The interface between the simulated Uno and a target chip on its programmer shield.
//
// The bench feeds a model what the firmware does on the shield's pins: the target's reset
// line (D10 / PB2) and every byte the firmware clocks on SPI, whether through the hardware
// SPI unit or bit-banged on D11 (MOSI), D12 (MISO) and D13 (SCK). A model never sees the
// simulator itself, so it can be unit-tested by calling these operations directly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace simuno {

// Timing of one SPI byte, in CPU cycles of the 16 MHz Uno.
struct SpiByteTiming {
  std::uint64_t StartCycle = 0;          // first clock edge of the byte
  std::uint64_t EndCycle = 0;            // last clock edge of the byte
  std::uint64_t ShortestHalfPeriod = 0;  // shortest SCK high or low phase seen in the byte
  // SPI mode (0..3) the byte was clocked in, when the bench knows it (hardware SPI);
  // -1 when it does not (bit-banged bytes are decoded as mode 0 whatever the firmware meant).
  int SpiMode = -1;
};

class TargetModel {
 public:
  virtual ~TargetModel() = default;

  // The level the firmware drives on the target's reset line changed.
  virtual void ResetLine(bool high, std::uint64_t cycle) = 0;

  // The byte the target shifts out on MISO during the next SPI byte. Called before the
  // byte's MOSI value is known, as on a real wire; the answer may only depend on the
  // bytes received so far.
  virtual std::uint8_t NextMisoByte(std::uint64_t cycle) = 0;

  // One complete byte arrived on MOSI.
  virtual void MosiByte(std::uint8_t value, const SpiByteTiming& timing) = 0;

  // One byte through the Uno's hardware SPI unit: what the target shifts out (asked before
  // the byte's bits reach it) and the byte it takes in.
  virtual std::uint8_t ExchangeByte(std::uint8_t mosi, const SpiByteTiming& timing) {
    const std::uint8_t miso = NextMisoByte(timing.StartCycle);
    MosiByte(mosi, timing);
    return miso;
  }

  // Models that sample SCK with a clock of their own take the pins edge by edge, so a phase
  // too short for that clock is lost as on the chip; the bench then leaves bytes to them.
  virtual bool TakesSckEdges() const { return false; }
  virtual void SckEdge(bool /*high*/, bool /*mosi*/, std::uint64_t /*cycle*/) {}
  // The level the target drives on MISO now (models that take SCK edges).
  virtual bool MisoLevel() const { return true; }
  // A rising edge of the clock the Uno drives into the target's XTAL1 (D3).
  virtual void Xtal1Rise(std::uint64_t /*cycle*/) {}

  // Whether the target drives MISO now (NextMisoByte's bits reach the Uno); when it does
  // not, the line floats.
  virtual bool DrivesMiso() const { return false; }
  // Weak levels the chip holds its lines at when nothing drives them: its reset input (an
  // AVR's pull-up, an AT89S's pull-down) and its MISO pin (an AT89S port pin's pull-up).
  // nullopt: the line floats.
  virtual std::optional<bool> ResetPull() const { return std::nullopt; }
  virtual std::optional<bool> MisoPull() const { return std::nullopt; }

  // Writes the model's memories into dir, one file per memory; false on an I/O error.
  virtual bool DumpMemories(const std::string& dir) const = 0;
};

}  // namespace simuno
