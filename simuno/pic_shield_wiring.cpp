#include "simuno/pic_shield_wiring.h"

#include <iostream>
#include <utility>

extern "C" {
#include <avr_ioport.h>
#include <sim_avr.h>
#include <sim_cycle_timers.h>
#include <sim_irq.h>
}

#include "simuno/atmega328p_registers.h"
#include "simuno/sim_uno.h"

namespace simuno {

using namespace atmega328p;

PicShieldWiring::PicShieldWiring(avr_t* avr, PicShield& shield) : avr_(avr), shield_(shield) {
  avr_irq_t* portC = avr_io_getirq(avr_, AVR_IOCTL_IOPORT_GETIRQ('C'), 0);
  avr_irq_t* portD = avr_io_getirq(avr_, AVR_IOCTL_IOPORT_GETIRQ('D'), 0);
  dataPin_ = portD + IOPORT_IRQ_PIN7;
  const std::pair<avr_irq_t*, avr_irq_notify_t> hooks[] = {
      {portC + IOPORT_IRQ_REG_PORT, RegisterWritten<&UnoPorts::PortC>},
      {portD + IOPORT_IRQ_REG_PORT, RegisterWritten<&UnoPorts::PortD>},
      {portC + IOPORT_IRQ_DIRECTION_ALL, RegisterWritten<&UnoPorts::DdrC>},
      {portD + IOPORT_IRQ_DIRECTION_ALL, RegisterWritten<&UnoPorts::DdrD>},
  };
  for (const auto& [irq, notify] : hooks) {
    // A restart clears the registers without telling the IRQs; filtered, the first write
    // after it that repeats the old value would go unseen.
    avr_irq_set_flags(irq, avr_irq_get_flags(irq) & ~IRQ_FLAG_FILTERED);
    avr_irq_register_notify(irq, notify, this);
  }
  ReadRegisters();
  Update();
}

void PicShieldWiring::UnoRestarted() {
  ReadRegisters();
  Update();
}

void PicShieldWiring::ReadRegisters() {
  ports_.DdrC = avr_->data[kDdrc];
  ports_.PortC = avr_->data[kPortc];
  ports_.DdrD = avr_->data[kDdrd];
  ports_.PortD = avr_->data[kPortd];
}

// simavr reports a DDR write before it stores it, so the values come from the IRQs.
template <std::uint8_t UnoPorts::*Register>
void PicShieldWiring::RegisterWritten(avr_irq_t*, std::uint32_t value, void* param) {
  auto* self = static_cast<PicShieldWiring*>(param);
  self->ports_.*Register = static_cast<std::uint8_t>(value);
  self->Update();
}

void PicShieldWiring::Update() {
  shield_.PortsChanged(ports_, avr_->cycle);
  // simavr sets an input's PIN bit from its own port state after a port or direction write;
  // the shield's level goes in once the instruction is done, before the firmware can read it.
  avr_cycle_timer_register(avr_, 1, DriveDataPin, this);
  if (const PicTarget* chip = shield_.Chip()) {
    const auto& refusals = chip->Refusals();
    for (; printedRefusals_ < refusals.size(); ++printedRefusals_) {
      std::cerr << "simuno: " << shield_.Label() << ": " << refusals[printedRefusals_] << '\n';
    }
  }
}

std::uint64_t PicShieldWiring::DriveDataPin(avr_t*, std::uint64_t, void* param) {
  auto* self = static_cast<PicShieldWiring*>(param);
  avr_raise_irq(self->dataPin_, self->shield_.DataPinLevel() ? 1 : 0);
  return 0;
}

std::unique_ptr<PicShieldWiring> WirePicShield(SimUno& uno, TargetModel* model) {
  auto* shield = dynamic_cast<PicShield*>(model);
  return shield ? std::make_unique<PicShieldWiring>(uno.Core(), *shield) : nullptr;
}

}  // namespace simuno
