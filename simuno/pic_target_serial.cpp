// The PIC model's ICSP lines: clock edges into 6-bit commands and 16-clock data words, with
// their setup, hold and gap checks, and ICSPDAT driven for reads.
#include "simuno/pic_target.h"

#include "simuno/pic_target_internal.h"

namespace simuno {

using namespace pic;

// A call that repeats the present level is no edge and must not reach the counters, or a phase
// would end early.
void PicTarget::SetClock(bool high, std::uint64_t cycle) {
  AdvanceTo(cycle);
  if (high == clock_) {
    return;
  }
  // The level and its time are kept in every mode, because PowerChanged checks them when program
  // mode is about to start.
  clock_ = high;
  clockChangedAt_ = cycle;
  if (mode_ != Mode::Program) {
    // Logged once until a supply drops: PowerChanged clears the flag then, so a long run of stray
    // clocks gives one entry.
    if (!idleClockLogged_) {
      idleClockLogged_ = true;
      const char* state = mode_ == Mode::Off     ? "VDD off"
                          : mode_ == Mode::Reset ? "VDD on, MCLR not at VPP"
                                                 : "program mode was refused";
      Refuse(cycle, std::string("ICSPCLK toggled outside program mode (") + state + ")");
    }
    return;
  }
  if (high) {
    ClockRise(cycle);
  } else {
    ClockFall(cycle);
  }
}

void PicTarget::SetUnoData(DataDrive drive, std::uint64_t cycle) {
  AdvanceTo(cycle);
  if (drive == unoData_) {
    return;
  }
  // The level is taken before and after the change, so a new drive that leaves the line at the
  // same level does not count as a data edge.
  const bool before = DataLevel();
  unoData_ = drive;
  DataMaybeChanged(before, cycle, true);
  CheckContention(cycle);
}

void PicTarget::DataMaybeChanged(bool before, std::uint64_t cycle, bool byUno) {
  const bool now = DataLevel();
  heldData_ = now;
  if (now == before) {
    return;
  }
  dataChangedAt_ = cycle;
  // Only the Uno's changes are held to the hold time. A change one cycle after the latch is
  // refused, one after two cycles passes. latchValid_ keeps a latch from an earlier session out of
  // the comparison.
  if (byUno && mode_ == Mode::Program && latchValid_ && cycle - lastLatchAt_ < kSetupHoldCycles) {
    Refuse(cycle, "ICSPDAT changed " + std::to_string(cycle - lastLatchAt_) +
                      " cycles after the falling clock edge that latched it (hold needs 100 ns)");
  }
}

void PicTarget::CheckContention(std::uint64_t cycle) {
  const bool unoDrives = unoData_ == DataDrive::Low || unoData_ == DataDrive::High;
  if (chipData_ && unoDrives && !contentionLogged_) {
    contentionLogged_ = true;
    Refuse(cycle, "ICSPDAT driven by the Uno and the chip at once (read turnaround missing)");
  }
}

// Clears what belongs to one command or data phase. phaseEndedAt_ stays, since the next first
// clock measures its gap from it.
void PicTarget::StartPhase(Phase phase) {
  phase_ = phase;
  rises_ = 0;
  falls_ = 0;
  shift_ = 0;
  garbled_.clear();
  busyAtStart_.clear();
  contentionLogged_ = false;
}

void PicTarget::ClockRise(std::uint64_t cycle) {
  // Gaps are checked on the first rise of a phase only. The first command after entry has to
  // respect EntryHoldNs, every later phase CommandGapNs. A gap that is too short is kept in
  // garbled_ and not refused here.
  if (rises_ == 0) {
    const std::uint64_t gap = cycle - phaseEndedAt_;
    if (phase_ == Phase::Command && firstCommand_) {
      const std::uint64_t need = NsToCycles(family_.EntryHoldNs);
      if (gap < need) {
        garbled_ =
            "first clock " + Micros(gap) + " after program mode started; it needs " + Micros(need);
      }
      firstCommand_ = false;
    } else {
      const std::uint64_t need = NsToCycles(family_.CommandGapNs);
      if (gap < need) {
        garbled_ =
            std::string(phase_ == Phase::Command ? "first clock " : "data phase's first clock ") +
            Micros(gap) + " after the last clock before it; it needs " + Micros(need);
      }
    }
    // An External operation lasts until a command ends it, so a command arriving during one is no
    // conflict.
    if (phase_ == Phase::Command && busy_ && !busy_->External) {
      busyAtStart_ =
          "the chip is busy with " + busy_->What + " for another " + Micros(busy_->End - cycle);
    }
  }
  ++rises_;
  if (phase_ == Phase::ReadOut && dataPhaseActs_) {
    const bool before = DataLevel();
    // Rises 1 and 16 frame the word; rises 2 to 15 put out bits 0 to 13, lowest first. A value of
    // 0005 is high after rises 2 and 4. Rise 16 releases the line for the Uno.
    if (rises_ >= 2 && rises_ <= 15) {
      chipData_ = ((readValue_ >> (rises_ - 2)) & 1) != 0;
    } else if (rises_ == 16) {
      chipData_.reset();
    }
    DataMaybeChanged(before, cycle, false);
    CheckContention(cycle);
  }
}

void PicTarget::ClockFall(std::uint64_t cycle) {
  if (phase_ != Phase::ReadOut) {
    // An earlier reason in garbled_ is kept, so the first fault of the phase is the one reported.
    if (cycle - dataChangedAt_ < kSetupHoldCycles && garbled_.empty()) {
      garbled_ = "ICSPDAT changed " + std::to_string(cycle - dataChangedAt_) +
                 " cycles before the falling clock edge (setup needs 100 ns)";
    }
    // Bits arrive lowest first: a command with the line high at its second and third falls gives
    // 6. In a data phase shift_ holds all 16 clocks, with the first and last still in it.
    if (DataLevel()) {
      shift_ |= 1u << falls_;
    }
    lastLatchAt_ = cycle;
    latchValid_ = true;
  }
  ++falls_;
  // The end time is stored before the handler runs, so the gap to the next phase counts from this
  // falling edge.
  if (phase_ == Phase::Command && falls_ == 6) {
    phaseEndedAt_ = cycle;
    CommandDone(cycle);
  } else if (phase_ != Phase::Command && falls_ == 16) {
    phaseEndedAt_ = cycle;
    DataPhaseDone(cycle);
  }
}

}  // namespace simuno
