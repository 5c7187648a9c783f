// The programmer's side of an AVR model's SPI pins for the model tests: instructions as
// whole bytes, and the clock a test can drive into XTAL1.
#pragma once

#include <array>
#include <cstdint>

#include "simuno/avr_target.h"
#include "simuno/isp_core.h"
#include "simuno/isp_opcodes.h"
#include "tests/support/spi_wire.h"

namespace qf::test {

// The AVR instructions the tests need, on the shared wire: 44.96 kHz (-B 20) unless a test
// asks otherwise, with a short gap after each byte as a firmware leaves one.
class AvrWire : public SpiWire {
 public:
  explicit AvrWire(simuno::AvrTarget& target) : SpiWire(target), target_(target) {
    SetHalfPeriod(178);
    SetByteGap(8);
  }

  // Each instruction first brings the XTAL1 clock (if any) up to date, a little ahead.
  std::array<std::uint8_t, 4> Send(std::uint8_t a, std::uint8_t b, std::uint8_t c,
                                   std::uint8_t d = 0) {
    FeedXtal1();
    return SpiWire::Send(a, b, c, d);
  }

  std::uint8_t Read(std::uint8_t a, std::uint8_t b, std::uint8_t c) { return Send(a, b, c, 0)[3]; }

  // A square wave of period Uno cycles into XTAL1 from now on; 0 stops it.
  void SetXtal1Period(std::uint64_t cycles) {
    xtal1Period_ = cycles;
    nextXtal1_ = Cycle();
  }

  // One byte bit-banged (mode 0) with its own high phase per bit and a common low phase, in
  // Uno cycles; the answer as the Uno samples MISO after each rising edge (FF where the chip
  // does not drive it).
  std::uint8_t ClockByte(std::uint8_t value, const std::array<std::uint64_t, 8>& high,
                         std::uint64_t low) {
    FeedXtal1();
    std::uint8_t in = 0;
    for (int i = 0; i < 8; ++i) {
      const bool bit = (value >> (7 - i)) & 1;
      WaitCycles(low);
      target_.SckEdge(true, bit, Cycle());
      in = static_cast<std::uint8_t>(in << 1 | (target_.MisoLevel() ? 1 : 0));
      WaitCycles(high[static_cast<std::size_t>(i)]);
      target_.SckEdge(false, bit, Cycle());
    }
    WaitCycles(low);
    return target_.DrivesMiso() ? in : 0xFF;
  }

  void WaitCycles(std::uint64_t cycles) {
    WaitUs(static_cast<double>(cycles) * 1e6 / simuno::kUnoClockHz);
  }

  // Reset low, the datasheet's 20 ms, Programming Enable; true if 53 came back.
  bool Enter() {
    SetReset(false);
    WaitMs(20);
    return Send(simuno::avr_isp::kWriteGroup, simuno::avr_isp::kProgrammingEnable, 0x00, 0x00)[2] ==
           simuno::avr_isp::kProgrammingEnable;
  }

  void Leave() { SetReset(true); }

  void WriteFlashPage(std::uint32_t byteAddress, std::uint8_t fill) {
    const std::uint32_t word = byteAddress / 2;
    LoadExtendedAddress(word);
    for (std::uint32_t i = 0; i < target_.Part().FlashPageBytes; ++i)
      Send(i & 1 ? simuno::avr_isp::kLoadPageHigh : simuno::avr_isp::kLoadPageLow, 0x00,
           static_cast<std::uint8_t>(i / 2), static_cast<std::uint8_t>(fill + i));
    Send(simuno::avr_isp::kWritePage, static_cast<std::uint8_t>(word >> 8),
         static_cast<std::uint8_t>(word), 0x00);
  }

  std::uint8_t ReadFlash(std::uint32_t byteAddress) {
    const std::uint32_t word = byteAddress / 2;
    LoadExtendedAddress(word);
    return Read(byteAddress & 1 ? simuno::avr_isp::kReadFlashHigh : simuno::avr_isp::kReadFlashLow,
                static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word));
  }

 private:
  void LoadExtendedAddress(std::uint32_t word) {
    if (target_.Part().FlashBytes > 0x20000)
      Send(simuno::avr_isp::kLoadExtendedAddress, 0x00, static_cast<std::uint8_t>(word >> 16),
           0x00);
  }

  void FeedXtal1() {
    constexpr std::uint64_t kAhead = 1 << 16;
    for (; xtal1Period_ != 0 && nextXtal1_ < Cycle() + kAhead; nextXtal1_ += xtal1Period_)
      target_.Xtal1Rise(nextXtal1_);
  }

  simuno::AvrTarget& target_;
  std::uint64_t xtal1Period_ = 0;
  std::uint64_t nextXtal1_ = 0;
};

}  // namespace qf::test
