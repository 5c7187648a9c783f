// The PIC model's commands: decoding per family, loads, reads, and the erase and write
// cycles with their times.
#include "simuno/pic_target.h"

#include <algorithm>

#include "simuno/pic_target_internal.h"

namespace simuno {

using namespace pic;

const char* PicTarget::OpName(Op op) {
  switch (op) {
    case Op::LoadConfig:
      return "Load Configuration";
    case Op::LoadProgram:
      return "Load Data for Program Memory";
    case Op::LoadData:
      return "Load Data for Data Memory";
    case Op::ReadProgram:
      return "Read Data from Program Memory";
    case Op::ReadData:
      return "Read Data from Data Memory";
    case Op::Increment:
      return "Increment Address";
    case Op::Begin08:
      return "Begin Programming 08";
    case Op::Begin18:
      return "Begin Programming 18";
    case Op::End:
      return "End Programming";
    case Op::BulkEraseProgram:
      return "Bulk Erase Program Memory";
    case Op::BulkEraseData:
      return "Bulk Erase Data Memory";
    case Op::ChipErase:
      return "Chip Erase";
    case Op::RowErase:
      return "Row Erase";
    case Op::Setup1:
      return "Bulk Erase Setup 1";
    case Op::Setup2:
      return "Bulk Erase Setup 2";
    case Op::Unknown:
      break;
  }
  return "unknown";
}

// Codes compared in full need their exact six bits, so 28 is not Begin Programming 08, while 24
// and 04 both read program memory. Commands the family lacks come back as Unknown, which
// CommandDone refuses.
PicTarget::Op PicTarget::Decode(std::uint8_t code) const {
  // Exact codes first; the rest ignore bit 5.
  if (code == 0x08 && family_.Begin08.Present) return Op::Begin08;
  if (code == 0x18 && family_.Begin18.Present) return Op::Begin18;
  // The test for a nonzero EndCode matters: without it, code 00 (Load Configuration) would decode
  // as End Programming on families that have none.
  if (family_.EndCode && code == family_.EndCode) return Op::End;
  if (family_.HasSetupErase && code == 0x01) return Op::Setup1;
  if (family_.HasSetupErase && code == 0x07) return Op::Setup2;
  switch (code & 0x1F) {
    case 0x00:
      return Op::LoadConfig;
    case 0x02:
      return Op::LoadProgram;
    case 0x03:
      return Op::LoadData;
    case 0x04:
      return Op::ReadProgram;
    case 0x05:
      return Op::ReadData;
    case 0x06:
      return Op::Increment;
    case 0x09:
      return family_.BulkErase != BulkErase::None ? Op::BulkEraseProgram : Op::Unknown;
    case 0x0B:
      return family_.BulkErase != BulkErase::None ? Op::BulkEraseData : Op::Unknown;
    case 0x11:
      return family_.RowEraseUs ? Op::RowErase : Op::Unknown;
    case 0x1F:
      return family_.ChipEraseUs ? Op::ChipErase : Op::Unknown;
    default:
      return Op::Unknown;
  }
}

// Runs once the six command bits are in. Loads and reads only set up the data phase here; a load
// takes effect in DataPhaseDone, and everything else goes to Execute at once.
void PicTarget::CommandDone(std::uint64_t cycle) {
  const std::uint8_t code = static_cast<std::uint8_t>(shift_ & 0x3F);
  const Op op = Decode(code);
  Phase next = Phase::Command;
  if (op == Op::LoadConfig || op == Op::LoadProgram || op == Op::LoadData) {
    next = Phase::LoadIn;
  } else if (op == Op::ReadProgram || op == Op::ReadData) {
    next = Phase::ReadOut;
  }
  std::string why;
  if (op == Op::Unknown) {
    why = std::string("no such command on the ") + std::string(family_.Name);
  } else if (!garbled_.empty()) {
    why = garbled_;
  } else if (!busyAtStart_.empty()) {
    // Only externally timed cycles get past this test to the next one, which lets End Programming
    // through because nothing else can finish them.
    why = busyAtStart_;
  } else if (busy_ && busy_->External && op != Op::End) {
    why = "sent during externally timed " + busy_->What + "; End Programming has to come first";
  }
  const std::string head = "command " + Hex(code, 2) + " (" + OpName(op) + ")";
  // A refused load or read still gets its 16-clock data phase; otherwise its data bits would be
  // taken for new commands. dataPhaseActs_ then keeps the word from having any effect.
  StartPhase(next);
  dataOp_ = op;
  dataPhaseActs_ = why.empty();
  if (!why.empty()) {
    // A refused command also breaks a 01 07 08 sequence in progress.
    setupStep_ = 0;
    Refuse(cycle, head + " refused: " + why);
    return;
  }
  if (next == Phase::ReadOut) {
    setupStep_ = 0;
    // The word is fetched when the command ends, from the current address; reading does not move
    // pc_.
    readValue_ = op == Op::ReadProgram ? ReadProgramAt(pc_) : ReadDataAt(pc_);
  } else if (next == Phase::LoadIn) {
    setupStep_ = 0;
  } else {
    Execute(op, cycle);
  }
}

void PicTarget::DataPhaseDone(std::uint64_t cycle) {
  if (phase_ == Phase::LoadIn && dataPhaseActs_) {
    const std::string head = "data word of command " + std::string(OpName(dataOp_));
    // Bit 0 is the start bit and bit 15 the stop bit, with the 14 data bits between them. The word
    // 1234 arrives as 2468, and the shift brings it back.
    const std::uint16_t value = static_cast<std::uint16_t>((shift_ >> 1) & kErased);
    if (!garbled_.empty()) {
      Refuse(cycle, head + " refused: " + garbled_);
    } else if ((shift_ & 0x8001) != 0) {
      Refuse(cycle, head + " refused: start and stop bits have to be 0 (16 bits sent: " +
                        Hex(shift_ & 0xFFFF) + ")");
    } else if (dataOp_ == Op::LoadData) {
      // Data memory is a byte wide, so the upper six bits of the word are dropped.
      dataLatch_ = static_cast<std::uint8_t>(value & 0xFF);
      lastLoad_ = LastLoad::Data;
      loadedSinceBegin_ = true;
    } else {
      if (dataOp_ == Op::LoadConfig) {
        // The jump to 2000 waits for a well-formed data word: a Load Configuration with a bad one
        // leaves the address alone.
        pc_ = kConfigBase;
      }
      if (dataOp_ == Op::LoadProgram || !family_.LoadConfigDiscardsData) {
        latches_[LatchSlot()] = value;
      }
      // Set even when the family discards the word, so a Load Configuration still satisfies
      // BeginNeedsLoad and points the next Begin at program or configuration memory rather than
      // data.
      lastLoad_ = LastLoad::Program;
      loadedSinceBegin_ = true;
    }
  }
  StartPhase(Phase::Command);
}

void PicTarget::Execute(Op op, std::uint64_t cycle) {
  // Taken and cleared first, so that a command in between breaks the erase sequence: after 01 07
  // 06, an 08 is an ordinary Begin Programming.
  const int step = setupStep_;
  setupStep_ = 0;
  switch (op) {
    case Op::Increment:
      // Increment never leads from configuration space back to program memory: 3FFF goes to 2000.
      // Below 2000 the address counts up to 1FFF even on smaller parts; the accesses mask it to
      // the memory's size.
      if (pc_ >= kConfigBase) {
        pc_ = pc_ == 0x3FFF ? kConfigBase : static_cast<std::uint16_t>(pc_ + 1);
      } else if (pc_ == 0x1FFF) {
        pc_ = family_.ConfigFollowsProgram ? kConfigBase : 0;
      } else {
        ++pc_;
      }
      return;
    case Op::Setup1:
      setupStep_ = 1;
      return;
    case Op::Setup2:
      setupStep_ = step == 1 ? 2 : 0;
      return;
    case Op::Begin08:
    case Op::Begin18:
      if (op == Op::Begin08 && step == 2) {
        // 01 07 08: at 2007 the whole chip with its protection, else the memory loaded last.
        std::string what = "erase of program memory (01 07 08)";
        // The target is settled now, from pc_ and the last load, not when the erase finishes.
        // These erases do not ask for code protection, unlike the row erases and writes.
        std::function<void()> commit = [this] {
          std::fill(program_.begin(), program_.end(), kErased);
        };
        if (pc_ == kConfigWord) {
          what = "erase of the whole chip (01 07 08 at 2007)";
          commit = [this] { EraseEverything(); };
        } else if (lastLoad_ == LastLoad::Data) {
          what = "erase of data memory (01 07 08)";
          commit = [this] { std::fill(eeprom_.begin(), eeprom_.end(), 0xFF); };
        }
        loadedSinceBegin_ = false;
        // The time is the program memory time of Begin 08, also when data memory is erased.
        StartBusy(cycle, MicrosToCycles(family_.Begin08.ProgramUs), family_.Begin08.External, false,
                  what, commit);
        return;
      }
      Begin(op, cycle);
      return;
    case Op::End:
      EndProgramming(cycle);
      return;
    case Op::BulkEraseProgram:
    case Op::BulkEraseData: {
      const bool program = op == Op::BulkEraseProgram;
      if (family_.ProtectionBlocksBulkErase && (program ? CodeProtected() : DataProtected())) {
        Refuse(cycle, std::string(OpName(op)) +
                          " has no effect: the chip is code protected (this family needs " +
                          (family_.HasSetupErase ? "the 01 07 08 sequence" : "Chip Erase") + ")");
        return;
      }
      const Armed which = program ? Armed::Program : Armed::Data;
      if (family_.BulkErase == BulkErase::OnNextBegin) {
        // Nothing is erased yet and the chip stays idle; Begin runs the erase. A second bulk erase
        // command before that replaces the first.
        armedErase_ = which;
        return;
      }
      const std::uint16_t pc = pc_;
      StartBusy(cycle, MicrosToCycles(family_.BulkEraseUs), false, false,
                program ? "bulk erase of program memory" : "bulk erase of data memory",
                [this, which, pc] { BulkErase(which, pc); });
      return;
    }
    case Op::ChipErase:
      StartBusy(cycle, MicrosToCycles(family_.ChipEraseUs), false, false, "chip erase",
                [this] { EraseEverything(); });
      return;
    case Op::RowErase: {
      // In configuration space the command is ignored without a refusal or a busy time.
      if (pc_ >= kConfigBase) {
        return;
      }
      // Rows here are 16 words. The mask needs a program size that is a power of two: with 2048
      // words, address 0A37 becomes 0237 and its row starts at 0230.
      const std::size_t row = (pc_ & (program_.size() - 1)) & ~std::size_t{15};
      StartBusy(cycle, MicrosToCycles(family_.RowEraseUs), false, false,
                "row erase at " + Hex(static_cast<unsigned>(row)), [this, row] {
                  // Protection is looked at when the time is up: a protected chip is busy just as
                  // long, but keeps its contents.
                  if (!CodeProtected()) {
                    std::fill_n(program_.begin() + static_cast<std::ptrdiff_t>(row), 16, kErased);
                  }
                });
      return;
    }
    default:
      return;
  }
}

// Picks what to run in a fixed order: an armed bulk erase, then data memory if that was loaded
// last, then configuration space or program memory by address. Each path copies what it needs into
// the commit, which takes effect when the cycle ends.
void PicTarget::Begin(Op op, std::uint64_t cycle) {
  const PicCycle& rule = op == Op::Begin08 ? family_.Begin08 : family_.Begin18;
  const bool loaded = loadedSinceBegin_;
  // Cleared on every path, so a Begin that runs an armed erase uses up the load too. The armed
  // erase is tested before BeginNeedsLoad and therefore needs no load itself.
  loadedSinceBegin_ = false;
  if (armedErase_ != Armed::None) {
    const Armed which = armedErase_;
    armedErase_ = Armed::None;
    const std::uint16_t pc = pc_;
    // The duration is the bulk erase's, but whether End Programming has to finish it depends on
    // the Begin command used.
    StartBusy(
        cycle, MicrosToCycles(family_.BulkEraseUs), rule.External, false,
        which == Armed::Program ? "bulk erase of program memory" : "bulk erase of data memory",
        [this, which, pc] { BulkErase(which, pc); });
    return;
  }
  if (family_.BeginNeedsLoad && !loaded) {
    Refuse(cycle,
           std::string(OpName(op)) + " refused: no Load command since the last Begin Programming");
    return;
  }
  if (lastLoad_ == LastLoad::Data) {
    // Addresses past the end wrap around, given a size that is a power of two: with 128 bytes, 85
    // is byte 05.
    const std::size_t index = pc_ & (eeprom_.size() - 1);
    const std::uint8_t value = dataLatch_;
    const WriteEffect effect = rule.Data;
    StartBusy(cycle, MicrosToCycles(rule.DataUs), rule.External, false,
              (effect == WriteEffect::EraseRow ? "erase of data byte " : "write of data byte ") +
                  Hex(static_cast<unsigned>(index), 2),
              [this, index, value, effect] {
                if (DataProtected()) {
                  return;
                }
                if (effect == WriteEffect::EraseRow) {
                  eeprom_[index] = 0xFF;
                } else {
                  // Without an erase, bits can only go from 1 to 0: writing 3C over F0 leaves 30.
                  // The erasing effects store the value as it is.
                  eeprom_[index] = effect == WriteEffect::Program ? eeprom_[index] & value : value;
                }
              });
    return;
  }
  if (pc_ >= kConfigBase) {
    if (rule.Program == WriteEffect::EraseRow) {
      Refuse(cycle,
             std::string(OpName(op)) + " refused: erasing does not work in configuration memory");
      return;
    }
    const std::uint16_t pc = pc_;
    // A configuration write takes a single latch, however many the part has, and does not reset
    // the latches as a program memory write does.
    const std::uint16_t value = latches_[LatchSlot()];
    StartBusy(cycle, MicrosToCycles(rule.ProgramUs), rule.External, false,
              "write of configuration word " + Hex(pc),
              [this, pc, value] { ProgramConfigCell(pc, value); });
    return;
  }
  const std::size_t index = pc_ & (program_.size() - 1);
  const WriteEffect effect = rule.Program;
  if (effect == WriteEffect::EraseRow) {
    // Begin erases rows of 32 words, twice the size of Row Erase: index 57 gives the row at 40.
    const std::size_t row = index & ~std::size_t{31};
    StartBusy(cycle, MicrosToCycles(rule.ProgramUs), rule.External, false,
              "erase of the row at " + Hex(static_cast<unsigned>(row)), [this, row] {
                if (!CodeProtected()) {
                  std::fill_n(program_.begin() + static_cast<std::ptrdiff_t>(row), 32, kErased);
                }
              });
    return;
  }
  // The write covers the whole latch block around the address: with four latches, 0106 writes 0104
  // to 0107.
  const std::size_t base = index & ~(latches_.size() - 1);
  // The copy has to come before ResetLatches, which readies the latches for the next block while
  // this write is still running.
  const std::vector<std::uint16_t> values = latches_;
  ResetLatches();
  StartBusy(
      cycle, MicrosToCycles(rule.ProgramUs), rule.External, false,
      "write of program memory at " + Hex(static_cast<unsigned>(base)) +
          (values.size() > 1 ? "-" + Hex(static_cast<unsigned>(base + values.size() - 1)) : ""),
      [this, base, values, effect] {
        if (CodeProtected()) {
          return;
        }
        for (std::size_t i = 0; i < values.size(); ++i) {
          std::uint16_t& cell = program_[base + i];
          // Latches not loaded hold all ones: a plain write leaves their cells alone, an erasing
          // one leaves them erased. Both erasing effects are the same here, as the values span the
          // block.
          cell = effect == WriteEffect::Program ? cell & values[i] : values[i];
        }
      });
}

// Finishes an externally timed cycle, which AdvanceTo never does. Without one running, it still
// resets the latches and starts the pause where the family has them.
void PicTarget::EndProgramming(std::uint64_t cycle) {
  if (family_.EndCode == 0x17) {
    ResetLatches();  // this End Programming also sets the write latches to all ones
  }
  if (busy_ && busy_->External) {
    // Ended too early, the cycle is dropped without its commit, so the cells keep their old
    // contents.
    if (cycle < busy_->End) {
      Refuse(cycle, "End Programming " + Micros(cycle - busy_->Start) + " after the start of " +
                        busy_->What + "; it needs " + Micros(busy_->End - busy_->Start) +
                        " (nothing written)");
    } else if (busy_->Commit) {
      busy_->Commit();
    }
    busy_.reset();
  }
  // Comes last because StartBusy overwrites busy_. The pause has nothing to commit and is
  // internally timed, so AdvanceTo clears it: 100000 ns last 1600 cycles.
  if (family_.EndDischargeNs) {
    StartBusy(cycle, NsToCycles(family_.EndDischargeNs), false, true,
              "the pause after End Programming", nullptr);
  }
}

}  // namespace simuno
