// The PIC model's memories: reads as the chip answers them (protection, missing bits) and
// the cells that writes and erases change.
#include "simuno/pic_target.h"

#include <algorithm>

#include "simuno/pic_target_internal.h"

namespace simuno {

using namespace pic;

// Expects pc at or above kConfigBase and wraps it over the size of config_, so higher addresses
// mirror the same cells. Only the configuration words have a mask of their own; the other cells
// return all 14 bits.
std::uint16_t PicTarget::ReadConfigAt(std::uint16_t pc) const {
  const std::size_t index = static_cast<std::size_t>(pc - kConfigBase) % config_.size();
  const std::uint16_t value = config_[index];
  std::uint16_t mask = kErased;
  if (index == kConfigWord - kConfigBase) {
    mask = chip_.ConfigMask[0];
  } else if (index == kConfigWord2 - kConfigBase && chip_.ConfigWords == 2) {
    mask = chip_.ConfigMask[1];
  }
  // With a mask of 01FF and a cell of 3FFF, the missing bits are 3E00: the read gives 3FFF on a
  // family that reads them as one and 01FF on the others.
  const std::uint16_t missing =
      family_.UnimplementedConfigReadsOne ? static_cast<std::uint16_t>(~mask & kErased) : 0;
  return static_cast<std::uint16_t>((value & mask) | missing);
}

std::uint16_t PicTarget::ConfigSpaceWord(std::uint16_t address) const {
  return ReadConfigAt(address);
}

void PicTarget::SetConfigSpaceWord(std::uint16_t address, std::uint16_t value) {
  // Replaces the whole cell, unlike ProgramConfigCell, which can only clear bits.
  config_[static_cast<std::size_t>(address - kConfigBase) % config_.size()] = value & kErased;
}

bool PicTarget::CodeProtected() const {
  // The bits are active low: one cleared bit of CpMask is enough to protect, and an erased word is
  // unprotected.
  return (ReadConfigAt(kConfigWord) & chip_.CpMask) != chip_.CpMask;
}

bool PicTarget::DataProtected() const {
  return chip_.CpdMask != 0 && (ReadConfigAt(kConfigWord) & chip_.CpdMask) != chip_.CpdMask;
}

std::uint16_t PicTarget::ReadProgramAt(std::uint16_t pc) const {
  if (pc >= kConfigBase) {
    return ReadConfigAt(pc);
  }
  // The mask wraps the PC only if the size is a power of two: with 1024 words, address 0400 reads
  // word 0.
  const std::size_t index = pc & (program_.size() - 1);
  // Protected program memory reads 0, except the OSCCAL word.
  if (CodeProtected() && !(chip_.Osccal && index == program_.size() - 1)) {
    return 0;
  }
  return program_[index];
}

std::uint16_t PicTarget::ReadDataAt(std::uint16_t pc) const {
  return DataProtected() ? 0 : eeprom_[pc & (eeprom_.size() - 1)];
}

// Writes to other addresses, such as the device ID, are dropped without a refusal. Programming
// 3FF0 and then 000F into an erased cell leaves 0000, since each write is ANDed with what is
// there.
void PicTarget::ProgramConfigCell(std::uint16_t pc, std::uint16_t value) {
  const std::size_t index = static_cast<std::size_t>(pc - kConfigBase) % config_.size();
  const bool writable = index < kUserIdWords || index == kConfigWord - kConfigBase ||
                        (index == kConfigWord2 - kConfigBase && chip_.ConfigWords == 2) ||
                        (chip_.CalibrationAddress &&
                         index == static_cast<std::size_t>(chip_.CalibrationAddress - kConfigBase));
  if (writable) {
    config_[index] &= value;  // configuration cells only lose bits; erases set them
  }
}

// The low bits of the PC pick the latch, so the count has to be a power of two: with four latches,
// PC 0006 uses slot 2.
std::size_t PicTarget::LatchSlot() const { return pc_ & (latches_.size() - 1); }

void PicTarget::ResetLatches() { std::fill(latches_.begin(), latches_.end(), kErased); }

// pc: where the PC was when the erase started; it decides whether user IDs and a calibration
// word go too.
void PicTarget::BulkErase(Armed which, std::uint16_t pc) {
  // A data erase ends here and leaves program and configuration cells alone.
  if (which == Armed::Data) {
    std::fill(eeprom_.begin(), eeprom_.end(), 0xFF);
    return;
  }
  std::fill(program_.begin(), program_.end(), kErased);
  if (family_.BulkErasesConfig) {
    ConfigCell(kConfigWord) = kErased;
    if (chip_.ConfigWords == 2) {
      ConfigCell(kConfigWord2) = kErased;
    }
  }
  // With the PC at 2000 the user IDs go but the calibration word stays; it goes only when the PC
  // stands exactly on its address.
  if (pc >= kConfigBase) {
    std::fill(config_.begin(), config_.begin() + kUserIdWords, kErased);
    if (chip_.CalibrationAddress && pc == chip_.CalibrationAddress) {
      ConfigCell(chip_.CalibrationAddress) = kErased;
    }
  }
}

// Unlike BulkErase, this depends neither on the PC nor on BulkErasesConfig: the user IDs and
// configuration words always go. The device ID and the calibration word are not among the cells it
// sets.
void PicTarget::EraseEverything() {
  std::fill(program_.begin(), program_.end(), kErased);
  std::fill(eeprom_.begin(), eeprom_.end(), 0xFF);
  std::fill(config_.begin(), config_.begin() + kUserIdWords, kErased);
  ConfigCell(kConfigWord) = kErased;
  if (chip_.ConfigWords == 2) {
    ConfigCell(kConfigWord2) = kErased;
  }
}

}  // namespace simuno
