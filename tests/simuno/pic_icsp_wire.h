// The test's end of a PIC's ICSP pins: drives VDD, MCLR, ICSPCLK and ICSPDAT of a PicTarget
// with explicit Uno cycle counts, as a programmer firmware would, and samples what the chip
// drives back. The default timing is comfortably inside every family's rules; tests that probe
// a rule change HalfCycles or GapCycles, or drive the pins one by one.
#pragma once

#include <cstdint>

#include "simuno/isp_core.h"
#include "simuno/pic_target.h"

namespace simuno_test {

class IcspWire {
 public:
  explicit IcspWire(simuno::PicTarget& pic) : pic_(pic) {}

  std::uint64_t HalfCycles = 8;  // each clock phase: 0.5 us
  std::uint64_t GapCycles = 32;  // after a command or data phase: 2 us

  std::uint64_t Now() const { return now_; }
  void Wait(std::uint64_t cycles) {
    now_ += cycles;
    pic_.AdvanceTo(now_);
  }
  void WaitUs(double micros) {
    Wait(static_cast<std::uint64_t>(micros * (simuno::kUnoClockHz / 1e6)));
  }

  void Vdd(bool on) { pic_.SetVdd(on, now_); }
  void Vpp(bool on) { pic_.SetMclrAtVpp(on, now_); }
  void Clock(bool high) { pic_.SetClock(high, now_); }
  void Data(simuno::DataDrive drive) { pic_.SetUnoData(drive, now_); }
  void DataBit(bool high) { Data(high ? simuno::DataDrive::High : simuno::DataDrive::Low); }

  // Clock and data low, then the supplies in the given order, 10 us apart, then 10 us hold.
  void PowerUp(bool vppFirst, double betweenUs = 10) {
    Clock(false);
    DataBit(false);
    WaitUs(1);
    if (vppFirst) {
      Vpp(true);
      WaitUs(betweenUs);
      Vdd(true);
    } else {
      Vdd(true);
      WaitUs(betweenUs);
      Vpp(true);
    }
    WaitUs(10);
  }
  // Both supplies off 1 us apart (together for every family), MCLR first.
  void PowerDown() {
    Vpp(false);
    WaitUs(1);
    Vdd(false);
    WaitUs(50);
  }

  // One bit: data set with the rising edge, latched by the chip on the falling edge.
  void Bit(bool high) {
    DataBit(high);
    Clock(true);
    Wait(HalfCycles);
    Clock(false);
    Wait(HalfCycles);
  }
  void Command(std::uint8_t code) {
    for (int i = 0; i < 6; ++i) {
      Bit(((code >> i) & 1) != 0);
    }
    Wait(GapCycles);
  }
  // Start bit, 14 data bits, stop bit.
  void Word(std::uint16_t value, bool start = false, bool stop = false) {
    Bit(start);
    for (int i = 0; i < 14; ++i) {
      Bit(((value >> i) & 1) != 0);
    }
    Bit(stop);
    Wait(GapCycles);
  }
  // Releases ICSPDAT (pull-up on), clocks 16 times sampling while the clock is high, takes the
  // line back low.
  std::uint16_t ReadWord() {
    Data(simuno::DataDrive::PullUp);
    Wait(2);
    std::uint16_t value = 0;
    for (int clock = 1; clock <= 16; ++clock) {
      Clock(true);
      Wait(HalfCycles);
      if (clock >= 2 && clock <= 15 && pic_.DataLevel()) {
        value |= static_cast<std::uint16_t>(1u << (clock - 2));
      }
      Clock(false);
      Wait(HalfCycles);
    }
    Wait(2);
    DataBit(false);
    Wait(GapCycles);
    return value;
  }

  void LoadConfig(std::uint16_t value) { Command(0x00), Word(value); }
  void LoadProgram(std::uint16_t value) { Command(0x02), Word(value); }
  void LoadData(std::uint8_t value) { Command(0x03), Word(value); }
  std::uint16_t ReadProgram() { return Command(0x04), ReadWord(); }
  std::uint16_t ReadData() { return Command(0x05), ReadWord(); }
  void Increment(int times = 1) {
    for (int i = 0; i < times; ++i) {
      Command(0x06);
    }
  }
  // A command followed by a wait, e.g. an internally timed Begin Programming.
  void CommandWait(std::uint8_t code, double micros) { Command(code), WaitUs(micros); }

 private:
  simuno::PicTarget& pic_;
  std::uint64_t now_ = 1000;
};

}  // namespace simuno_test
