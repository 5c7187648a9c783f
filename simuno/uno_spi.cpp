#include "simuno/uno_spi.h"

#include <cstdio>

#include "simuno/atmega328p_registers.h"

extern "C" {
#include <avr_ioport.h>
#include <avr_spi.h>
#include <sim_avr.h>
#include <sim_cycle_timers.h>
#include <sim_interrupts.h>
}

namespace simuno {
namespace {

using namespace atmega328p;

// Port B bits of the shield's lines.
constexpr int kSsBit = 2;     // D10, the target's reset
constexpr int kMisoBit = 4;   // D12
constexpr int kXtal1Bit = 3;  // D3 (port D), the wire to the target's XTAL1

bool Bit(std::uint8_t value, int bit) { return (value >> bit) & 1; }

}  // namespace

UnoSpi::UnoSpi(avr_t* avr) : avr_(avr) {
  auto& spdr = avr_->io[AVR_DATA_TO_IO(kSpdr)].w;
  spi_ = static_cast<avr_spi_t*>(spdr.param);
  spdr.c = SpdrWritten;
  spdr.param = this;
  chained_[0].Address = kSpcr;
  chained_[1].Address = kDdrb;
  chained_[2].Address = kPortb;
  for (const ChainedWrite& chained : chained_) {
    Chain(chained.Address);
  }
  avr_irq_t* portB = avr_io_getirq(avr_, AVR_IOCTL_IOPORT_GETIRQ('B'), 0);
  misoPin_ = portB + IOPORT_IRQ_PIN4;
  avr_irq_register_notify(portB + IOPORT_IRQ_PIN3, MosiPin, this);
  avr_irq_register_notify(portB + IOPORT_IRQ_PIN5, SckPin, this);
  avr_irq_t* portD = avr_io_getirq(avr_, AVR_IOCTL_IOPORT_GETIRQ('D'), 0);
  avr_irq_register_notify(portD + kXtal1Bit, Xtal1Pin, this);
  LinesChanged();
}

// The bench's hook runs after simavr's own handler (when there is one) has taken the value.
void UnoSpi::Chain(unsigned address) {
  for (ChainedWrite& chained : chained_) {
    if (chained.Address == address) {
      auto& slot = avr_->io[AVR_DATA_TO_IO(address)].w;
      chained.Write = slot.c;
      chained.Param = slot.param;
      slot.c = RegisterWritten;
      slot.param = this;
    }
  }
}

void UnoSpi::RegisterWritten(avr_t* avr, std::uint16_t address, std::uint8_t value, void* param) {
  auto* self = static_cast<UnoSpi*>(param);
  for (const ChainedWrite& chained : self->chained_) {
    if (chained.Address == address) {
      if (chained.Write) {
        chained.Write(avr, address, value, chained.Param);
      } else {
        avr->data[address] = value;
      }
    }
  }
  self->LinesChanged();
}

void UnoSpi::AttachTarget(TargetModel* target) {
  target_ = target;
  resetLevel_ = -1;
  misoLevel_ = -1;
  bitbang_.Resync();
  LinesChanged();
  if (target_) {
    bitbang_.LoadMiso(target_->NextMisoByte(avr_->cycle), true);
  }
  UpdateMiso();
}

void UnoSpi::Restarted() {
  avr_cycle_timer_cancel(avr_, TransferEnds, this);
  transferring_ = false;
  sck_ = false;
  mosi_ = false;
  bitbang_.Resync();
  if (EdgeTarget()) {
    target_->SckEdge(false, false, avr_->cycle);  // the bench takes a floating SCK as low
  }
  LinesChanged();
  if (target_) {
    bitbang_.LoadMiso(target_->NextMisoByte(avr_->cycle), true);
  }
  UpdateMiso();
}

bool UnoSpi::Enabled() const { return avr_->data[kSpcr] & kSpe; }

bool UnoSpi::Master() const { return Enabled() && (avr_->data[kSpcr] & kMstr); }

std::uint64_t UnoSpi::Divider() const {
  static constexpr std::uint64_t kDividers[] = {4, 16, 64, 128};
  const std::uint64_t divider = kDividers[avr_->data[kSpcr] & 0x03];
  return (avr_->data[kSpsr] & kSpi2x) ? divider / 2 : divider;
}

void UnoSpi::SpdrWritten(avr_t*, std::uint16_t, std::uint8_t value, void* param) {
  static_cast<UnoSpi*>(param)->StartTransfer(value);
}

void UnoSpi::StartTransfer(std::uint8_t value) {
  // A reset inside simavr (the watchdog) drops the timer without telling the bench.
  if (transferring_ && avr_cycle_timer_status(avr_, TransferEnds, this) == 0) {
    transferring_ = false;
  }
  if (transferring_) {
    avr_->data[kSpsr] |= kWcol;  // written during a transfer: ignored
    return;
  }
  avr_->data[kSpdr] = value;
  avr_clear_interrupt(avr_, &spi_->spi);
  avr_->data[kSpsr] &= static_cast<std::uint8_t>(~kWcol);
  if (!Master()) {
    return;  // off, or a slave: only a master's clock would move the byte
  }
  transferring_ = true;
  transferValue_ = value;
  transferStart_ = avr_->cycle;
  transferDivider_ = Divider();
  avr_cycle_timer_register(avr_, 8 * transferDivider_, TransferEnds, this);
}

std::uint64_t UnoSpi::TransferEnds(avr_t*, std::uint64_t, void* param) {
  static_cast<UnoSpi*>(param)->FinishTransfer();
  return 0;
}

void UnoSpi::FinishTransfer() {
  transferring_ = false;
  if (!Master()) {
    return;  // switched off or turned slave on the way: the byte never completes
  }
  SpiByteTiming timing;
  timing.StartCycle = transferStart_;
  timing.EndCycle = avr_->cycle;
  timing.ShortestHalfPeriod = transferDivider_ / 2;
  timing.SpiMode = (avr_->data[kSpcr] >> 2) & 0x03;
  std::uint8_t miso = 0;
  if (EdgeTarget()) {
    const bool driven = MisoDriven();
    const std::uint8_t answer = target_->ExchangeByte(transferValue_, timing);
    miso = driven ? answer : FloatingByte();
  } else {
    miso = MisoDriven() ? target_->NextMisoByte(timing.StartCycle) : FloatingByte();
    if (target_) {
      target_->MosiByte(transferValue_, timing);
    }
  }
  avr_->data[kSpdr] = miso;
  spi_->input_data_register = miso;  // what simavr's SPDR read hands the firmware
  avr_raise_interrupt(avr_, &spi_->spi);
}

void UnoSpi::LinesChanged() {
  const bool level = ResetLineLevel();
  if (target_ && resetLevel_ != static_cast<int>(level)) {
    resetLevel_ = level;
    target_->ResetLine(level, avr_->cycle);
    bitbang_.Resync();
    bitbang_.LoadMiso(target_->NextMisoByte(avr_->cycle), true);
  }
  misoLevel_ = -1;  // simavr's port write may have set the pin to the pull-up's level
  UpdateMiso();
  CheckSlaveSelect();
}

void UnoSpi::CheckSlaveSelect() {
  if (!Master() || Bit(avr_->data[kDdrb], kSsBit) || ResetLineLevel()) {
    return;
  }
  avr_->data[kSpcr] &= static_cast<std::uint8_t>(~kMstr);
  avr_raise_interrupt(avr_, &spi_->spi);
  ++modeFaults_;
  std::fprintf(stderr,
               "simuno: SPI mode fault at sim=%.6f: the unit is a master while D10 (SS) is an "
               "input that reads "
               "low, so it turned slave (MSTR cleared, SPIF set)\n",
               static_cast<double>(avr_->cycle) / avr_->frequency);
}

// D10 as the target sees it: the Uno's output, else the target's own pull, else the Uno's
// pull-up, else whatever the open input picks up.
bool UnoSpi::ResetLineLevel() {
  if (Bit(avr_->data[kDdrb], kSsBit)) {
    return Bit(avr_->data[kPortb], kSsBit);
  }
  if (UnoPullUp(kSsBit)) {
    return true;  // assumed stronger than a target's pull-down
  }
  if (target_) {
    if (const auto pull = target_->ResetPull()) {
      return *pull;
    }
  }
  return Noise();
}

bool UnoSpi::UnoPullUp(int bit) const {
  return !Bit(avr_->data[kDdrb], bit) && Bit(avr_->data[kPortb], bit) &&
         !(avr_->data[kMcucr] & kPud);
}

bool UnoSpi::MisoDriven() const { return target_ && target_->DrivesMiso(); }

bool UnoSpi::MisoFloatLevel() {
  if (target_) {
    if (const auto pull = target_->MisoPull()) {
      return *pull;
    }
  }
  // An enabled master makes MISO an input whatever DDRB says; the pull-up still follows PORTB.
  const bool input = Master() || !Bit(avr_->data[kDdrb], kMisoBit);
  if (input && Bit(avr_->data[kPortb], kMisoBit) && !(avr_->data[kMcucr] & kPud)) {
    return true;
  }
  return Noise();
}

std::uint8_t UnoSpi::FloatingByte() {
  std::uint8_t value = 0;
  for (int bit = 0; bit < 8; ++bit) {
    value = static_cast<std::uint8_t>(value << 1 | (MisoFloatLevel() ? 1 : 0));
  }
  return value;
}

bool UnoSpi::Noise() { return noise_() & 1; }

void UnoSpi::UpdateMiso() {
  if (!MisoDriven()) {
    DriveMiso(MisoFloatLevel());
  } else {
    DriveMiso(EdgeTarget() ? target_->MisoLevel() : bitbang_.Miso());
  }
}

void UnoSpi::DriveMiso(bool level) {
  if (misoLevel_ != static_cast<int>(level)) {
    misoLevel_ = level;
    avr_raise_irq(misoPin_, level ? 1 : 0);
  }
}

void UnoSpi::BitbangEdge(bool high) {
  if (high == sck_) {
    return;
  }
  sck_ = high;
  if (!target_ || Enabled()) {
    return;
  }
  if (EdgeTarget()) {
    target_->SckEdge(high, mosi_, avr_->cycle);
    UpdateMiso();
    return;
  }
  if (high) {
    if (auto byte = bitbang_.Rise(avr_->cycle, mosi_)) {
      target_->MosiByte(byte->Value, byte->Timing);
      bitbang_.LoadMiso(target_->NextMisoByte(avr_->cycle), false);
    }
  } else {
    bitbang_.Fall(avr_->cycle);
    UpdateMiso();
  }
}

void UnoSpi::MosiPin(avr_irq_t*, std::uint32_t value, void* param) {
  static_cast<UnoSpi*>(param)->mosi_ = value != 0;
}

void UnoSpi::SckPin(avr_irq_t*, std::uint32_t value, void* param) {
  static_cast<UnoSpi*>(param)->BitbangEdge(value != 0);
}

void UnoSpi::Xtal1Pin(avr_irq_t*, std::uint32_t value, void* param) {
  static_cast<UnoSpi*>(param)->Xtal1Level(value != 0);
}

// Only a level the Uno drives reaches XTAL1; an input's pull-up is too weak to clock it.
void UnoSpi::Xtal1Level(bool high) {
  if (!Bit(avr_->data[kDdrd], kXtal1Bit)) {
    high = false;
  }
  if (high == xtal1_) {
    return;
  }
  xtal1_ = high;
  if (high && target_) {
    target_->Xtal1Rise(avr_->cycle);
    UpdateMiso();
  }
}

}  // namespace simuno
