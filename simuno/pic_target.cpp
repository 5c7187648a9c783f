// The PIC model's state, its clock and its busy cycles; the pins, memories and commands
// have files of their own (pic_target_*.cpp).
#include "simuno/pic_target.h"

#include <cstdio>

#include "simuno/pic_target_internal.h"

namespace simuno {

using namespace pic;

namespace pic {

std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// The cycles come from the Uno's 16 MHz clock, so 40 of them print as "2.5 us".
std::string Micros(std::uint64_t cycles) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f us", static_cast<double>(cycles) * 1e6 / kUnoClockHz);
  return text;
}

}  // namespace pic

bool DataLineLevel(DataDrive uno, std::optional<bool> chip, bool held) {
  if (uno == DataDrive::Low || uno == DataDrive::High) {
    return uno == DataDrive::High;
  }
  // The chip only counts when the Uno isn't driving: with both driving, the Uno's level is
  // returned.
  if (chip) {
    return *chip;
  }
  return uno == DataDrive::PullUp ? true : held;
}

// chip_ and family_ are references, so the PicChip row and its family have to outlive the target.
PicTarget::PicTarget(const PicChip& chip)
    : chip_(chip),
      family_(*chip.Family),
      program_(chip.ProgramWords, kErased),
      eeprom_(chip.EepromBytes, 0xFF),
      config_(chip.Family->ConfigSpaceWords, kErased),
      latches_(chip.Latches, kErased) {
  ConfigCell(kDeviceIdWord) =
      chip_.DeviceId ? static_cast<std::uint16_t>(chip_.DeviceId | chip_.Revision) : kErased;
  if (chip_.Osccal) {
    program_.back() = chip_.Osccal;
    ConfigCell(kConfigWord) = static_cast<std::uint16_t>((kErased & ~kBandgapBits) | chip_.Bandgap);
  }
  if (chip_.CalibrationAddress) {
    ConfigCell(chip_.CalibrationAddress) = chip_.CalibrationValue;
  }
}

// No range check: address has to lie in the words the family implements from 2000. 2007 is element
// 7.
std::uint16_t& PicTarget::ConfigCell(std::uint16_t address) {
  return config_[address - kConfigBase];
}

std::uint16_t PicTarget::ConfigCell(std::uint16_t address) const {
  return config_[address - kConfigBase];
}

// Rounds up, so that a minimum time never shrinks: 100 ns is 1.6 cycles and gives 2.
std::uint64_t PicTarget::NsToCycles(std::uint32_t ns) const {
  return (static_cast<std::uint64_t>(ns) * static_cast<std::uint64_t>(kUnoClockHz / 1e6) + 999) /
         1000;
}

void PicTarget::Refuse(std::uint64_t cycle, const std::string& why) { refusals_.Add(cycle, why); }

void PicTarget::AdvanceTo(std::uint64_t cycle) {
  if (busy_ && !busy_->External && cycle >= busy_->End) {
    // The closure is moved out and busy_ cleared before it runs, so the commit finds the chip idle
    // and doesn't destroy itself. External cycles are left to EndProgramming, however late it is.
    std::function<void()> commit = std::move(busy_->Commit);
    busy_.reset();
    if (commit) {
      commit();
    }
  }
}

// Replaces whatever is in busy_ without committing it. The commit runs later, so callers capture
// address and data by value.
void PicTarget::StartBusy(std::uint64_t cycle, std::uint64_t cycles, bool external, bool discharge,
                          std::string what, std::function<void()> commit) {
  busy_ = BusyCycle{cycle, cycle + cycles, external, discharge, std::move(what), std::move(commit)};
}

}  // namespace simuno
