/*
 * Turns a low fuse and the clocks at the chip's pins into a CPU frequency, and measures a wave's
 * frequency from its rising edges. The fuse's low nibble indexes a table of sixteen clock kinds;
 * the kind selects a fixed internal frequency or a pin clock, which CKDIV8 may then divide.
 * EdgeFrequency keeps the latest edges in a ring, and AvrTarget passes its result back in as the
 * XTAL1 clock.
 */
#include "simuno/avr_clock.h"

#include "simuno/isp_core.h"

namespace simuno {
namespace {

using K = AvrClockKind;

constexpr double kCalibratedRcHz = 8e6;
constexpr double kTiny15CpuHz = 1.6e6;  // recalled from the ATtiny85 datasheet, not checked
constexpr double kPllCpuHz = 16e6;
constexpr double kSlowOscillatorHz = 128e3;
// The crystal oscillators: the full-swing and low-power amplifier take 0.4 MHz and up, the
// low-frequency one is built for a 32.768 kHz watch crystal.
constexpr double kCrystalMinHz = 0.4e6;

}  // namespace

const CkselTable kMegaCksel = {K::ExternalClock,
                               K::Reserved,
                               K::CalibratedRc,
                               K::Slow128k,
                               K::LowFrequencyCrystal,
                               K::LowFrequencyCrystal,
                               K::Crystal,
                               K::Crystal,
                               K::Crystal,
                               K::Crystal,
                               K::Crystal,
                               K::Crystal,
                               K::Crystal,
                               K::Crystal,
                               K::Crystal,
                               K::Crystal};

const CkselTable kTinyX5Cksel = {K::ExternalClock,
                                 K::Pll,
                                 K::CalibratedRc,
                                 K::Tiny15Rc,
                                 K::Slow128k,
                                 K::Reserved,
                                 K::LowFrequencyCrystal,
                                 K::Reserved,
                                 K::Crystal,
                                 K::Crystal,
                                 K::Crystal,
                                 K::Crystal,
                                 K::Crystal,
                                 K::Crystal,
                                 K::Crystal,
                                 K::Crystal};

// Low fuse 0x62 with kMegaCksel: the nibble 2 gives 8 MHz and bit 7 is clear, so the result is 1
// MHz; 0xE2 leaves it at 8 MHz.
double AvrCpuClockHz(const CkselTable& cksel, std::uint8_t lowFuse, const AvrClockPins& pins) {
  double hz = 0;
  switch (cksel[lowFuse & 0x0F]) {
    case K::CalibratedRc:
      hz = kCalibratedRcHz;
      break;
    case K::Tiny15Rc:
      return kTiny15CpuHz;  // the compatibility mode sets its own prescaler
    case K::Pll:
      hz = kPllCpuHz;
      break;
    case K::Slow128k:
      hz = kSlowOscillatorHz;
      break;
    case K::ExternalClock:
      hz = pins.Xtal1Hz;
      break;
    case K::Crystal:
      // A clock driven into XTAL1 overrides the oscillator; a crystal out of range never starts.
      hz = pins.Xtal1Hz > 0 ? pins.Xtal1Hz : (pins.CrystalHz >= kCrystalMinHz ? pins.CrystalHz : 0);
      break;
    case K::LowFrequencyCrystal:
      // A crystal of 0.4 MHz or more yields 0 here, so the default 16 MHz crystal leaves the chip
      // without a clock.
      hz = pins.Xtal1Hz > 0
               ? pins.Xtal1Hz
               : (pins.CrystalHz > 0 && pins.CrystalHz < kCrystalMinHz ? pins.CrystalHz : 0);
      break;
    case K::Reserved:
      return 0;
  }
  const bool divideBy8 = (lowFuse & 0x80) == 0;  // CKDIV8 programmed
  return divideBy8 ? hz / 8 : hz;
}

void EdgeFrequency::Rise(std::uint64_t cycle) {
  rises_[next_] = cycle;
  next_ = (next_ + 1) % kEdges;
  count_ = count_ < kEdges ? count_ + 1 : kEdges;
}

double EdgeFrequency::HzAt(std::uint64_t cycle) const {
  constexpr std::uint64_t kJitterCycles = 8;
  if (count_ < 3) {
    return 0;
  }
  const std::uint64_t last = rises_[(next_ + kEdges - 1) % kEdges];
  // The oldest edge kept lies count_ steps behind next_; adding kEdges first keeps the unsigned
  // index from wrapping below zero.
  const std::uint64_t first = rises_[(next_ + kEdges - count_) % kEdges];
  const double period = static_cast<double>(last - first) / static_cast<double>(count_ - 1);
  // Edges all at one cycle would divide by zero. A cycle before the last edge skips the stop test,
  // as the unsigned difference would wrap. Edges 1600 cycles apart give 10 kHz, until more than
  // 3208 cycles pass without another.
  if (period <= 0 ||
      (cycle > last && static_cast<double>(cycle - last) > 2 * period + kJitterCycles)) {
    return 0;
  }
  return kUnoClockHz / period;
}

}  // namespace simuno
