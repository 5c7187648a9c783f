// The PIC side of the programmer shield: how the Uno's port C and D registers reach the PIC's
// pins, and the socket, which holds a chip or nothing.
//
// A1 (PC1) drives the transistor that pulls MCLR to 0 V: A1 high (as an output or through its
// pull-up) holds the PIC in reset, anything else lets the 13 V supply reach MCLR (when there is
// one). D2 (PD2) high as an output is VDD. D4 (PD4) is ICSPCLK, D7 (PD7) is ICSPDAT, which
// the chip drives during reads. The PIC sits on none of the SPI lines, so the SPI side of
// TargetModel sees nothing (MISO floats high).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "simuno/pic_chip.h"
#include "simuno/pic_target.h"
#include "simuno/target_model.h"

namespace simuno {

// The Uno's direction and output registers of ports C and D.
struct UnoPorts {
  std::uint8_t DdrC = 0, PortC = 0, DdrD = 0, PortD = 0;
};

class PicShield : public TargetModel {
 public:
  static constexpr std::uint8_t kMclrBit = 1;   // PC1, A1
  static constexpr std::uint8_t kVddBit = 2;    // PD2
  static constexpr std::uint8_t kClockBit = 4;  // PD4
  static constexpr std::uint8_t kDataBit = 7;   // PD7

  // chip nullptr: an empty socket. vppSupply false: the 13 V supply is missing, MCLR never
  // gets above 0 V.
  PicShield(const PicChip* chip, bool vppSupply);

  void PortsChanged(const UnoPorts& ports, std::uint64_t cycle);
  // What the Uno reads on D7.
  bool DataPinLevel() const;
  PicTarget* Chip() { return chip_.get(); }
  const PicTarget* Chip() const { return chip_.get(); }
  std::string Label() const;

  void ResetLine(bool, std::uint64_t) override {}
  std::uint8_t NextMisoByte(std::uint64_t) override { return 0xFF; }
  void MosiByte(std::uint8_t, const SpiByteTiming&) override {}
  // The chip's files (PicTarget::DumpMemories); for an empty socket only state.txt
  // ("socket empty") and an empty refusals.txt.
  bool DumpMemories(const std::string& dir) const override;

 private:
  std::unique_ptr<PicTarget> chip_;
  bool vppSupply_;
  bool clock_ = false;
  DataDrive data_ = DataDrive::Float;
  bool heldData_ = false;
};

}  // namespace simuno
