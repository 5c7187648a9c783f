// The PIC model's supplies: the power-up and power-down orders its family allows, and
// entering and leaving program mode.
#include "simuno/pic_target.h"

#include "simuno/pic_target_internal.h"

namespace simuno {

using namespace pic;

void PicTarget::SetVdd(bool on, std::uint64_t cycle) {
  AdvanceTo(cycle);
  if (on == vdd_) {
    return;
  }
  // The new state and its time have to be stored before PowerChanged, which compares these times
  // to judge the order.
  vdd_ = on;
  (on ? vddRoseAt_ : vddFellAt_) = cycle;
  PowerChanged(cycle, true);
}

void PicTarget::SetMclrAtVpp(bool atVpp, std::uint64_t cycle) {
  AdvanceTo(cycle);
  if (atVpp == vpp_) {
    return;
  }
  vpp_ = atVpp;
  (atVpp ? vppRoseAt_ : vppFellAt_) = cycle;
  PowerChanged(cycle, false);
}

// Runs after each real supply change. It first settles the power-down order still pending from an
// earlier session, then either leaves program mode or decides whether to enter it.
void PicTarget::PowerChanged(std::uint64_t cycle, bool vddChanged) {
  // Power-down order of the session that ended last.
  if (sessionEndedByVpp_ && !vdd_) {
    sessionEndedByVpp_ = false;
    // At the Uno's 16 MHz the tolerance is 160 cycles: VDD going off 200 cycles after MCLR left
    // VPP is reported as 12.5 us, 100 cycles pass as together.
    if (family_.Exit == ExitOrder::VddFirst && vddFellAt_ - vppFellAt_ > kTogetherCycles) {
      Refuse(cycle, "power-down order: MCLR left VPP " + Micros(vddFellAt_ - vppFellAt_) +
                        " before VDD went off; this family wants VDD off first");
    }
  }
  // VDD coming back also settles this, even if MCLR has stayed at VPP all the time.
  if (sessionEndedByVdd_ && (!vpp_ || vdd_)) {
    sessionEndedByVdd_ = false;
    if (family_.Exit == ExitOrder::VppFirst && cycle - vddFellAt_ > kTogetherCycles) {
      Refuse(cycle, "power-down order: VDD went off " + Micros(cycle - vddFellAt_) +
                        " before MCLR left VPP; this family wants VPP off first or together");
    }
  }

  if (!vdd_ || !vpp_) {
    if (mode_ == Mode::Program) {
      LeaveProgramMode(cycle, vdd_ ? "MCLR left VPP" : "VDD went off");
      // The supply that is still on tells which one ended the session. The order can be judged
      // only when the other one follows, so it is noted here for a later call.
      sessionEndedByVpp_ = vdd_;
      sessionEndedByVdd_ = !vdd_;
    }
    mode_ = vdd_ ? Mode::Reset : Mode::Off;
    idleClockLogged_ = false;
    return;
  }

  // Both supplies are up; the one that came last decides the order.
  const bool vppFirst = vddChanged;
  std::string why;
  if (vppFirst) {
    // With VPP first, the only timing rule is the minimum lead of VPP over VDD.
    if (vddRoseAt_ - vppRoseAt_ < NsToCycles(family_.VppToVddMinNs)) {
      why = "VDD came up " + Micros(vddRoseAt_ - vppRoseAt_) + " after VPP; it needs at least " +
            Micros(NsToCycles(family_.VppToVddMinNs));
    }
  } else {
    const std::uint16_t config = ReadConfigAt(kConfigWord);
    const unsigned oscillator = config & kOscillatorBits;
    // Needs FOSC 4 or 5 with MCLRE clear: 3FC4 qualifies, 3FE4 does not because its bit 0020 is
    // set.
    const bool internalOscillatorWithoutMclr =
        (oscillator == kIntoscIo || oscillator == kIntoscClkout) && !(config & kMclrEnableBit);
    if (family_.Entry == EntryOrder::VppFirst) {
      why = "VDD came up before VPP; this family enters program mode only with VPP first";
    } else if (family_.VddToVppMaxUs &&
               vppRoseAt_ - vddRoseAt_ > MicrosToCycles(family_.VddToVppMaxUs)) {
      why = "MCLR reached VPP " + Micros(vppRoseAt_ - vddRoseAt_) + " after VDD; the limit is " +
            std::to_string(family_.VddToVppMaxUs) + " us";
    } else if (family_.IntOscBlocksVddFirst && internalOscillatorWithoutMclr) {
      why =
          "VDD first while the configuration word selects the internal oscillator with MCLR off "
          "(the program runs first); use VPP first";
    }
  }
  // The lines are looked at only when the supplies gave no reason, so a refusal names one cause.
  if (why.empty() && (clock_ || DataLevel())) {
    why = "ICSPCLK and ICSPDAT have to be low when program mode starts";
  } else if (why.empty() && (cycle - clockChangedAt_ < kSetupHoldCycles ||
                             cycle - dataChangedAt_ < kSetupHoldCycles)) {
    why = "ICSPCLK and ICSPDAT went low less than 100 ns before program mode started";
  }
  if (!why.empty()) {
    Refuse(cycle, "program mode refused: " + why);
    // Refused lasts until a supply drops; bringing the lines low afterwards does not start program
    // mode, since only supply changes lead here.
    mode_ = Mode::Refused;
    return;
  }
  EnterProgramMode(cycle);
}

// Every session starts from the same state: PC at 0, blank latches, no erase armed. The memories
// keep their content.
void PicTarget::EnterProgramMode(std::uint64_t cycle) {
  mode_ = Mode::Program;
  ++entries_;
  sessionEndedByVpp_ = sessionEndedByVdd_ = false;
  pc_ = 0;
  ResetLatches();
  dataLatch_ = 0xFF;
  lastLoad_ = LastLoad::None;
  loadedSinceBegin_ = false;
  armedErase_ = Armed::None;
  setupStep_ = 0;
  StartPhase(Phase::Command);
  // The wait before the first clock counts from entry, and firstCommand_ makes ClockRise check it
  // against EntryHoldNs.
  phaseEndedAt_ = cycle;
  latchValid_ = false;
  firstCommand_ = true;
}

void PicTarget::LeaveProgramMode(std::uint64_t cycle, const char* how) {
  // An operation cut short is reported as lost, except a discharge. An External one has no
  // remaining time to quote, as it waits for End Programming.
  if (busy_ && !busy_->Discharge) {
    if (busy_->External) {
      Refuse(cycle, busy_->What + " lost: " + how + " before End Programming");
    } else {
      Refuse(cycle, busy_->What + " lost: " + how + " " + Micros(busy_->End - cycle) +
                        " before it was done");
    }
  }
  busy_.reset();
  // The level is read before the chip lets go of the line, so that DataMaybeChanged can record the
  // release as an edge if the level moves.
  const bool before = DataLevel();
  chipData_.reset();
  DataMaybeChanged(before, cycle, false);
}

}  // namespace simuno
