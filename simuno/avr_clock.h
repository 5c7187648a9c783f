// Where an AVR's CPU clock comes from: the CKSEL bits and CKDIV8 of its low fuse (the
// ATmega328P, ATmega2560 and ATtiny85 datasheets, "System Clock and Clock Options"), what
// the target board has on XTAL1/XTAL2, and the clock the bench's wire from Uno pin D3 puts
// on XTAL1.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace simuno {

enum class AvrClockKind {
  CalibratedRc,         // 8 MHz internal RC
  Tiny15Rc,             // ATtiny85 in ATtiny15 compatibility mode: 6.4 MHz RC, CPU at 1.6 MHz
  Pll,                  // ATtiny85's 64 MHz PLL / 4
  Slow128k,             // 128 kHz internal oscillator
  ExternalClock,        // a clock into XTAL1, nothing else
  Crystal,              // crystal or resonator 0.4-20 MHz, or a clock into XTAL1
  LowFrequencyCrystal,  // 32.768 kHz watch crystal, or a clock into XTAL1
  Reserved,             // the chip does not start (assumed)
};

// The clock source of each CKSEL value (low fuse bits 3..0).
using CkselTable = std::array<AvrClockKind, 16>;
extern const CkselTable kMegaCksel;    // ATmega48..328P, ATmega640..2561
extern const CkselTable kTinyX5Cksel;  // ATtiny25/45/85

// What the target board carries around the chip.
struct AvrClockPins {
  double CrystalHz = 16e6;  // crystal between XTAL1 and XTAL2; 0: none
  double Xtal1Hz = 0;       // clock driven into XTAL1 (the D3 wire); 0: none
};

// The CPU clock in Hz for this low fuse, or 0 when the chip has no clock and stands still.
double AvrCpuClockHz(const CkselTable& cksel, std::uint8_t lowFuse, const AvrClockPins& pins);

// The frequency of a square wave seen as rising edges at Uno cycles (16 MHz), averaged over
// the last few periods: simavr fires timers between instructions, so single edges jitter by
// a few cycles.
class EdgeFrequency {
 public:
  void Rise(std::uint64_t cycle);
  // The frequency at cycle; 0 before the first periods and once the wave has stopped (no
  // edge for two periods and an instruction's jitter).
  double HzAt(std::uint64_t cycle) const;

 private:
  static constexpr std::size_t kEdges = 8;
  std::array<std::uint64_t, kEdges> rises_{};
  std::size_t count_ = 0;  // edges seen, up to kEdges
  std::size_t next_ = 0;   // where the next edge goes
};

}  // namespace simuno
