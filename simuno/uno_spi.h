// The Uno's SPI unit and the shield's SPI lines, joined to the target model as the
// ATmega328P and the shield behave (the datasheet's "Serial Peripheral Interface").
//
// simavr 1.6's SPI unit ends every transfer 100 us after SPDR is written, whatever the clock,
// and has no SS pin. The bench takes SPDR writes over: a transfer takes eight SCK periods of
// the divider in use, and the byte the target shifts out lands in SPDR with SPIF at its end.
// SS (D10): while the unit is an enabled master and D10 is an input that reads low, MSTR is
// cleared and SPIF set, so the unit is a slave that waits for a clock no one gives; the bench
// reports that on stderr ("simuno: SPI mode fault ..."). Lines nobody drives float: D10
// reads as the target's reset pull, else the Uno's pull-up, else noise; MISO as the target's
// port pull, else the Uno's pull-up, else noise. Bit-banged SPI on D11/D12/D13 reaches the
// model while the unit is off (mode 0: MOSI sampled on rising SCK, MISO moved on falling);
// a model that samples SCK itself (TakesSckEdges) gets the edges instead, and hardware bytes
// whole with their timing. D3 is wired to the target's XTAL1: while the Uno drives it, its
// rising edges reach the model as its external clock.
#pragma once

#include <cstdint>
#include <random>

#include "simuno/spi_bitbang_decoder.h"
#include "simuno/target_model.h"

struct avr_t;
struct avr_irq_t;
struct avr_spi_t;

namespace simuno {

class UnoSpi {
 public:
  // Hooks the SPI and port B registers of avr; the model comes with AttachTarget.
  explicit UnoSpi(avr_t* avr);
  UnoSpi(const UnoSpi&) = delete;
  UnoSpi& operator=(const UnoSpi&) = delete;

  // The model on the shield; nullptr leaves the shield empty.
  void AttachTarget(TargetModel* target);
  // The Uno was reset: its registers are cleared, its pins float, a transfer is lost.
  void Restarted();
  // SPI mode faults so far.
  int ModeFaults() const { return modeFaults_; }

 private:
  struct ChainedWrite {
    unsigned Address = 0;
    void (*Write)(avr_t*, std::uint16_t, std::uint8_t, void*) = nullptr;
    void* Param = nullptr;
  };

  static void RegisterWritten(avr_t* avr, std::uint16_t address, std::uint8_t value, void* param);
  static void SpdrWritten(avr_t* avr, std::uint16_t address, std::uint8_t value, void* param);
  static std::uint64_t TransferEnds(avr_t* avr, std::uint64_t when, void* param);
  static void MosiPin(avr_irq_t* irq, std::uint32_t value, void* param);
  static void SckPin(avr_irq_t* irq, std::uint32_t value, void* param);
  static void Xtal1Pin(avr_irq_t* irq, std::uint32_t value, void* param);

  void Chain(unsigned address);
  void StartTransfer(std::uint8_t value);
  void FinishTransfer();
  void LinesChanged();
  void CheckSlaveSelect();
  void BitbangEdge(bool high);
  void UpdateMiso();
  bool Master() const;
  bool Enabled() const;
  std::uint64_t Divider() const;
  bool ResetLineLevel();
  bool MisoDriven() const;
  bool EdgeTarget() const { return target_ && target_->TakesSckEdges(); }
  void Xtal1Level(bool high);
  bool MisoFloatLevel();
  std::uint8_t FloatingByte();
  bool UnoPullUp(int bit) const;
  bool Noise();
  void DriveMiso(bool level);

  avr_t* avr_;
  avr_spi_t* spi_ = nullptr;  // simavr's unit, for its interrupt flag
  avr_irq_t* misoPin_ = nullptr;
  ChainedWrite chained_[3];  // SPCR, DDRB, PORTB
  TargetModel* target_ = nullptr;

  bool transferring_ = false;
  std::uint8_t transferValue_ = 0;
  std::uint64_t transferStart_ = 0;
  std::uint64_t transferDivider_ = 0;

  SpiBitbangDecoder bitbang_;
  bool sck_ = false;
  bool mosi_ = false;
  bool xtal1_ = false;
  int misoLevel_ = -1;
  int resetLevel_ = -1;
  int modeFaults_ = 0;
  std::minstd_rand noise_{2024};
};

}  // namespace simuno
