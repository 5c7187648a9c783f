// What the AVR and AT89S models share: the Uno's cycle arithmetic, the timing checks a byte
// must pass, the four-byte instruction frame as it comes in, the list of refused and garbled
// instructions, and writing memories out.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "simuno/target_model.h"

namespace simuno {

inline constexpr double kUnoClockHz = 16e6;

std::uint64_t MicrosToCycles(std::uint32_t micros);
// clocks periods of a target clock at targetHz, in Uno cycles rounded up.
std::uint64_t TargetClocksToCycles(double clocks, double targetHz);

// Why a byte's clocking does not suit the chip, or "" when it does. The SPI mode is only
// known for hardware SPI; a phase of 0 means the bench did not measure one.
std::string SpiModeMisfit(const SpiByteTiming& timing, int chipMode);
enum class PhaseRule { AtLeast, LongerThan };
std::string SckPhaseMisfit(const SpiByteTiming& timing, double targetHz, double clocks,
                           PhaseRule rule);
// The same for one phase of phase Uno cycles.
std::string SckPhaseMisfit(std::uint64_t phase, double targetHz, double clocks, PhaseRule rule);

// The four bytes of an instruction as they arrive. The first byte's clocking that does not
// fit garbles the whole instruction.
class InstructionFrame {
 public:
  void Add(std::uint8_t value, const SpiByteTiming& timing, const std::string& misfit);
  int Count() const { return count_; }
  bool Complete() const { return count_ == 4; }
  std::uint8_t operator[](int index) const { return bytes_[static_cast<std::size_t>(index)]; }
  // Cycle the frame's first byte started at.
  std::uint64_t Start() const { return start_; }
  bool Garbled() const { return !misfit_.empty(); }
  const std::string& Misfit() const { return misfit_; }
  // "AC 53 00 00": the first count bytes.
  std::string Text(int count = 4) const;
  // Starts over; the bytes stay readable until new ones arrive.
  void Clear() { count_ = 0; }

 private:
  std::array<std::uint8_t, 4> bytes_{};
  int count_ = 0;
  std::uint64_t start_ = 0;
  std::string misfit_;
};

// Refused and garbled instructions, "cycle N: why" each, written out as refusals.txt.
class RefusalLog {
 public:
  void Add(std::uint64_t cycle, const std::string& why);
  const std::vector<std::string>& Lines() const { return lines_; }
  bool Write(const std::string& dir) const;

 private:
  std::vector<std::string> lines_;
};

bool WriteBinaryFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
bool WriteTextFile(const std::string& path, const std::string& text);

}  // namespace simuno
