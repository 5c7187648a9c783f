// Connects the PIC shield model to the simulated Uno's pins: A1 (PC1), D2 (PD2), D4 (PD4)
// and D7 (PD7), which the Uno reads back as the chip or the pull-up leaves it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "simuno/pic_shield.h"
#include "simuno/target_model.h"

struct avr_t;
struct avr_irq_t;

namespace simuno {

class SimUno;

class PicShieldWiring {
 public:
  PicShieldWiring(avr_t* avr, PicShield& shield);
  PicShieldWiring(const PicShieldWiring&) = delete;
  PicShieldWiring& operator=(const PicShieldWiring&) = delete;

  // The Uno restarted: its registers are cleared and its pins float again.
  void UnoRestarted();

 private:
  // The IRQ hook for a write to one of the port registers, kept in that field of ports_.
  template <std::uint8_t UnoPorts::*Register>
  static void RegisterWritten(avr_irq_t* irq, std::uint32_t value, void* param);
  static std::uint64_t DriveDataPin(avr_t* avr, std::uint64_t when, void* param);

  void ReadRegisters();
  void Update();

  avr_t* avr_;
  PicShield& shield_;
  avr_irq_t* dataPin_ = nullptr;
  UnoPorts ports_;
  std::size_t printedRefusals_ = 0;
};

// The wiring for model when it is a PIC shield, else nullptr.
std::unique_ptr<PicShieldWiring> WirePicShield(SimUno& uno, TargetModel* model);

}  // namespace simuno
