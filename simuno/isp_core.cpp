/*
 * Timing arithmetic, instruction framing and file output for the serial programming models. Times
 * become Uno cycles so they can be set against the cycle stamps of incoming bytes. The misfit
 * checks return a reason, empty when the timing suits the chip, and InstructionFrame carries such
 * a reason along with the bytes.
 */
#include "simuno/isp_core.h"

#include <cmath>
#include <cstdio>
#include <fstream>

namespace simuno {

std::uint64_t MicrosToCycles(std::uint32_t micros) {
  // 16 cycles per microsecond; widening first keeps long times from overflowing 32 bits.
  return static_cast<std::uint64_t>(micros) * static_cast<std::uint64_t>(kUnoClockHz / 1e6);
}

std::uint64_t TargetClocksToCycles(double clocks, double targetHz) {
  // Rounding up avoids a wait that is too short: 2 clocks at 12 MHz are 2.67 Uno cycles, so 3.
  return static_cast<std::uint64_t>(std::ceil(clocks * kUnoClockHz / targetHz));
}

std::string SpiModeMisfit(const SpiByteTiming& timing, int chipMode) {
  // A negative mode means unknown and passes.
  if (timing.SpiMode < 0 || timing.SpiMode == chipMode) {
    return "";
  }
  return "SPI mode " + std::to_string(timing.SpiMode) + ", the chip needs mode " +
         std::to_string(chipMode);
}

std::string SckPhaseMisfit(const SpiByteTiming& timing, double targetHz, double clocks,
                           PhaseRule rule) {
  return SckPhaseMisfit(timing.ShortestHalfPeriod, targetHz, clocks, rule);
}

std::string SckPhaseMisfit(std::uint64_t phase, double targetHz, double clocks, PhaseRule rule) {
  const double targetClocks = static_cast<double>(phase) * targetHz / kUnoClockHz;
  // The rules differ only at equality: 32 cycles at 1 MHz are exactly 2 target clocks, which
  // satisfies AtLeast 2 but not LongerThan 2.
  const bool fits = rule == PhaseRule::AtLeast ? targetClocks >= clocks : targetClocks > clocks;
  if (phase == 0 || fits) {
    return "";
  }
  char text[160];
  std::snprintf(text, sizeof text,
                "SCK phase of %llu cycles is %s %g target clocks (target at %ld Hz)",
                static_cast<unsigned long long>(phase),
                rule == PhaseRule::AtLeast ? "shorter than" : "not longer than", clocks,
                static_cast<long>(targetHz));
  return text;
}

void InstructionFrame::Add(std::uint8_t value, const SpiByteTiming& timing,
                           const std::string& misfit) {
  // Clear only resets the count, so the old start and misfit are replaced here, with the first
  // byte of the next frame.
  if (count_ == 0) {
    start_ = timing.StartCycle;
    misfit_.clear();
  }
  // Only the first reason is kept; later bytes that fit do not remove it.
  if (misfit_.empty()) {
    misfit_ = misfit;
  }
  // There is room for four bytes, so the caller must Clear a complete frame before adding another.
  bytes_[static_cast<std::size_t>(count_++)] = value;
}

std::string InstructionFrame::Text(int count) const {
  std::string text;
  // Room for a space, two digits and the terminator.
  char hex[4];
  for (int i = 0; i < count; ++i) {
    std::snprintf(hex, sizeof hex, i == 0 ? "%02X" : " %02X", bytes_[static_cast<std::size_t>(i)]);
    text += hex;
  }
  return text;
}

void RefusalLog::Add(std::uint64_t cycle, const std::string& why) {
  lines_.push_back("cycle " + std::to_string(cycle) + ": " + why);
}

bool RefusalLog::Write(const std::string& dir) const {
  std::string text;
  for (const std::string& line : lines_) {
    text += line + '\n';
  }
  return WriteTextFile(dir + "/refusals.txt", text);
}

bool WriteBinaryFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // Binary mode keeps bytes equal to a newline from being translated on platforms that do so.
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return file.good();
}

bool WriteTextFile(const std::string& path, const std::string& text) {
  std::ofstream file(path);
  file << text;
  return file.good();
}

}  // namespace simuno
