#include "simuno/pic_shield.h"

#include <fstream>

namespace simuno {
namespace {

bool Bit(std::uint8_t value, std::uint8_t bit) { return (value >> bit) & 1; }

}  // namespace

PicShield::PicShield(const PicChip* chip, bool vppSupply)
    : chip_(chip ? std::make_unique<PicTarget>(*chip) : nullptr), vppSupply_(vppSupply) {}

std::string PicShield::Label() const {
  return chip_ ? std::string(chip_->Chip().Name) : "empty PIC socket";
}

void PicShield::PortsChanged(const UnoPorts& ports, std::uint64_t cycle) {
  const bool vdd = Bit(ports.DdrD, kVddBit) && Bit(ports.PortD, kVddBit);
  // A1 high, driven or pulled up, switches the transistor on; floating or low it is off.
  const bool mclrAtVpp = vppSupply_ && !Bit(ports.PortC, kMclrBit);
  if (Bit(ports.DdrD, kClockBit) || Bit(ports.PortD, kClockBit)) {
    clock_ =
        Bit(ports.PortD, kClockBit);  // an output, or the pull-up; a floating input keeps its level
  }
  if (Bit(ports.DdrD, kDataBit)) {
    data_ = Bit(ports.PortD, kDataBit) ? DataDrive::High : DataDrive::Low;
  } else {
    data_ = Bit(ports.PortD, kDataBit) ? DataDrive::PullUp : DataDrive::Float;
  }
  if (chip_) {
    // Supplies first, so a write that raises VDD and lowers the clock at once counts as
    // the clock not having been low beforehand.
    chip_->SetVdd(vdd, cycle);
    chip_->SetMclrAtVpp(mclrAtVpp, cycle);
    chip_->SetUnoData(data_, cycle);
    chip_->SetClock(clock_, cycle);
  }
  heldData_ = DataPinLevel();
}

bool PicShield::DataPinLevel() const {
  return chip_ ? chip_->DataLevel() : DataLineLevel(data_, std::nullopt, heldData_);
}

bool PicShield::DumpMemories(const std::string& dir) const {
  if (chip_) {
    return chip_->DumpMemories(dir);
  }
  std::ofstream state(dir + "/state.txt");
  state << "socket empty\n";
  std::ofstream log(dir + "/refusals.txt");
  return state.good() && log.good();
}

}  // namespace simuno
