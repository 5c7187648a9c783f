#include "simuno/pic_target.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace simuno {
namespace {

constexpr std::uint64_t kCyclesPerUs = 16;
// Data setup and hold around the falling clock edge: at least 100 ns, two Uno cycles.
constexpr std::uint64_t kSetupHoldCycles = 2;
// Supplies switched off within this of each other count as switched off together.
constexpr std::uint64_t kTogetherCycles = 10 * kCyclesPerUs;
// Configuration space: user IDs at 2000-2003, the device ID at 2006, the configuration
// word at 2007 and, on parts with two, the second one at 2008.
constexpr std::uint16_t kConfigBase = 0x2000;
constexpr std::uint16_t kUserIdWords = 4;
constexpr std::uint16_t kDeviceIdWord = 0x2006;
constexpr std::uint16_t kConfigWord = 0x2007;
constexpr std::uint16_t kConfigWord2 = 0x2008;
// FOSC and MCLRE of the configuration word on the families that check them at power-up.
constexpr std::uint16_t kOscillatorBits = 0x0007;
constexpr std::uint16_t kMclrEnableBit = 0x0020;
// Where a PIC hex file keeps the EEPROM, as a word address.
constexpr std::uint16_t kEepromHexBase = 0x2100;
constexpr std::uint16_t kErased = 0x3FFF;
constexpr std::uint16_t kBandgapBits = 0x3000;

std::string Hex(unsigned value, int digits = 4) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

std::string Micros(std::uint64_t cycles) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f us", static_cast<double>(cycles) / kCyclesPerUs);
  return text;
}

// One Intel HEX data record.
void HexRecord(std::ostream& out, unsigned address, const std::vector<std::uint8_t>& bytes) {
  unsigned sum = static_cast<unsigned>(bytes.size()) + (address >> 8) + (address & 0xFF);
  out << ':' << Hex(static_cast<unsigned>(bytes.size()), 2) << Hex(address, 4) << "00";
  for (std::uint8_t byte : bytes) {
    out << Hex(byte, 2);
    sum += byte;
  }
  out << Hex((0x100 - (sum & 0xFF)) & 0xFF, 2) << '\n';
}

// Words as little-endian byte pairs from word address first, 16 bytes per record.
void HexWords(std::ostream& out, unsigned first, const std::vector<std::uint16_t>& words) {
  for (std::size_t i = 0; i < words.size(); i += 8) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t j = i; j < words.size() && j < i + 8; ++j) {
      bytes.push_back(static_cast<std::uint8_t>(words[j] & 0xFF));
      bytes.push_back(static_cast<std::uint8_t>(words[j] >> 8));
    }
    HexRecord(out, static_cast<unsigned>((first + i) * 2), bytes);
  }
}

}  // namespace

bool DataLineLevel(DataDrive uno, std::optional<bool> chip, bool held) {
  if (uno == DataDrive::Low || uno == DataDrive::High) {
    return uno == DataDrive::High;
  }
  if (chip) {
    return *chip;
  }
  return uno == DataDrive::PullUp ? true : held;
}

PicTarget::PicTarget(const PicChip& chip)
    : chip_(chip),
      family_(*chip.Family),
      program_(chip.ProgramWords, kErased),
      eeprom_(chip.EepromBytes, 0xFF),
      config_(chip.Family->ConfigSpaceWords, kErased),
      latches_(chip.Latches, kErased) {
  ConfigCell(kDeviceIdWord) = chip_.DeviceId ? static_cast<std::uint16_t>(chip_.DeviceId | chip_.Revision) : kErased;
  if (chip_.Osccal) {
    program_.back() = chip_.Osccal;
    ConfigCell(kConfigWord) = static_cast<std::uint16_t>((kErased & ~kBandgapBits) | chip_.Bandgap);
  }
  if (chip_.CalibrationAddress) {
    ConfigCell(chip_.CalibrationAddress) = chip_.CalibrationValue;
  }
}

std::uint16_t& PicTarget::ConfigCell(std::uint16_t address) { return config_[address - kConfigBase]; }

std::uint16_t PicTarget::ConfigCell(std::uint16_t address) const { return config_[address - kConfigBase]; }

std::uint64_t PicTarget::NsToCycles(std::uint32_t ns) const { return (static_cast<std::uint64_t>(ns) * 16 + 999) / 1000; }

void PicTarget::Refuse(std::uint64_t cycle, const std::string& why) {
  refusals_.push_back("cycle " + std::to_string(cycle) + ": " + why);
}

// ---- memories ------------------------------------------------------------------------

std::uint16_t PicTarget::ReadConfigAt(std::uint16_t pc) const {
  const std::size_t index = static_cast<std::size_t>(pc - kConfigBase) % config_.size();
  const std::uint16_t value = config_[index];
  std::uint16_t mask = kErased;
  if (index == kConfigWord - kConfigBase) {
    mask = chip_.ConfigMask[0];
  } else if (index == kConfigWord2 - kConfigBase && chip_.ConfigWords == 2) {
    mask = chip_.ConfigMask[1];
  }
  const std::uint16_t missing = family_.UnimplementedConfigReadsOne ? static_cast<std::uint16_t>(~mask & kErased) : 0;
  return static_cast<std::uint16_t>((value & mask) | missing);
}

std::uint16_t PicTarget::ConfigSpaceWord(std::uint16_t address) const { return ReadConfigAt(address); }

void PicTarget::SetConfigSpaceWord(std::uint16_t address, std::uint16_t value) {
  config_[static_cast<std::size_t>(address - kConfigBase) % config_.size()] = value & kErased;
}

bool PicTarget::CodeProtected() const { return (ReadConfigAt(kConfigWord) & chip_.CpMask) != chip_.CpMask; }

bool PicTarget::DataProtected() const {
  return chip_.CpdMask != 0 && (ReadConfigAt(kConfigWord) & chip_.CpdMask) != chip_.CpdMask;
}

std::uint16_t PicTarget::ReadProgramAt(std::uint16_t pc) const {
  if (pc >= kConfigBase) {
    return ReadConfigAt(pc);
  }
  const std::size_t index = pc & (program_.size() - 1);
  // Protected program memory reads 0, except the OSCCAL word.
  if (CodeProtected() && !(chip_.Osccal && index == program_.size() - 1)) {
    return 0;
  }
  return program_[index];
}

std::uint16_t PicTarget::ReadDataAt(std::uint16_t pc) const {
  return DataProtected() ? 0 : eeprom_[pc & (eeprom_.size() - 1)];
}

void PicTarget::ProgramConfigCell(std::uint16_t pc, std::uint16_t value) {
  const std::size_t index = static_cast<std::size_t>(pc - kConfigBase) % config_.size();
  const bool writable = index < kUserIdWords || index == kConfigWord - kConfigBase ||
                        (index == kConfigWord2 - kConfigBase && chip_.ConfigWords == 2) ||
                        (chip_.CalibrationAddress && index == static_cast<std::size_t>(chip_.CalibrationAddress - kConfigBase));
  if (writable) {
    config_[index] &= value;  // configuration cells only lose bits; erases set them
  }
}

std::size_t PicTarget::LatchSlot() const { return pc_ & (latches_.size() - 1); }

void PicTarget::ResetLatches() { std::fill(latches_.begin(), latches_.end(), kErased); }

// pc: where the PC was when the erase started; it decides whether user IDs and a calibration
// word go too.
void PicTarget::BulkErase(Armed which, std::uint16_t pc) {
  if (which == Armed::Data) {
    std::fill(eeprom_.begin(), eeprom_.end(), 0xFF);
    return;
  }
  std::fill(program_.begin(), program_.end(), kErased);
  if (family_.BulkErasesConfig) {
    ConfigCell(kConfigWord) = kErased;
    if (chip_.ConfigWords == 2) {
      ConfigCell(kConfigWord2) = kErased;
    }
  }
  if (pc >= kConfigBase) {
    std::fill(config_.begin(), config_.begin() + kUserIdWords, kErased);
    if (chip_.CalibrationAddress && pc == chip_.CalibrationAddress) {
      ConfigCell(chip_.CalibrationAddress) = kErased;
    }
  }
}

void PicTarget::EraseEverything() {
  std::fill(program_.begin(), program_.end(), kErased);
  std::fill(eeprom_.begin(), eeprom_.end(), 0xFF);
  std::fill(config_.begin(), config_.begin() + kUserIdWords, kErased);
  ConfigCell(kConfigWord) = kErased;
  if (chip_.ConfigWords == 2) {
    ConfigCell(kConfigWord2) = kErased;
  }
}

// ---- supplies ------------------------------------------------------------------------

void PicTarget::SetVdd(bool on, std::uint64_t cycle) {
  AdvanceTo(cycle);
  if (on == vdd_) {
    return;
  }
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

void PicTarget::PowerChanged(std::uint64_t cycle, bool vddChanged) {
  // Power-down order of the session that ended last.
  if (sessionEndedByVpp_ && !vdd_) {
    sessionEndedByVpp_ = false;
    if (family_.Exit == ExitOrder::VddFirst && vddFellAt_ - vppFellAt_ > kTogetherCycles) {
      Refuse(cycle, "power-down order: MCLR left VPP " + Micros(vddFellAt_ - vppFellAt_) +
                        " before VDD went off; this family wants VDD off first");
    }
  }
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
    if (vddRoseAt_ - vppRoseAt_ < NsToCycles(family_.VppToVddMinNs)) {
      why = "VDD came up " + Micros(vddRoseAt_ - vppRoseAt_) + " after VPP; it needs at least " +
            Micros(NsToCycles(family_.VppToVddMinNs));
    }
  } else {
    const std::uint16_t config = ReadConfigAt(kConfigWord);
    const unsigned oscillator = config & kOscillatorBits;
    const bool internalOscillatorWithoutMclr = (oscillator == 4 || oscillator == 5) && !(config & kMclrEnableBit);
    if (family_.Entry == EntryOrder::VppFirst) {
      why = "VDD came up before VPP; this family enters program mode only with VPP first";
    } else if (family_.VddToVppMaxUs && vppRoseAt_ - vddRoseAt_ > family_.VddToVppMaxUs * kCyclesPerUs) {
      why = "MCLR reached VPP " + Micros(vppRoseAt_ - vddRoseAt_) + " after VDD; the limit is " +
            std::to_string(family_.VddToVppMaxUs) + " us";
    } else if (family_.IntOscBlocksVddFirst && internalOscillatorWithoutMclr) {
      why = "VDD first while the configuration word selects the internal oscillator with MCLR off "
            "(the program runs first); use VPP first";
    }
  }
  if (why.empty() && (clock_ || DataLevel())) {
    why = "ICSPCLK and ICSPDAT have to be low when program mode starts";
  } else if (why.empty() && (cycle - clockChangedAt_ < kSetupHoldCycles || cycle - dataChangedAt_ < kSetupHoldCycles)) {
    why = "ICSPCLK and ICSPDAT went low less than 100 ns before program mode started";
  }
  if (!why.empty()) {
    Refuse(cycle, "program mode refused: " + why);
    mode_ = Mode::Refused;
    return;
  }
  EnterProgramMode(cycle);
}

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
  phaseEndedAt_ = cycle;
  latchValid_ = false;
  firstCommand_ = true;
}

void PicTarget::LeaveProgramMode(std::uint64_t cycle, const char* how) {
  if (busy_ && !busy_->Discharge) {
    if (busy_->External) {
      Refuse(cycle, busy_->What + " lost: " + how + " before End Programming");
    } else {
      Refuse(cycle, busy_->What + " lost: " + how + " " + Micros(busy_->End - cycle) + " before it was done");
    }
  }
  busy_.reset();
  const bool before = DataLevel();
  chipData_.reset();
  DataMaybeChanged(before, cycle, false);
}

void PicTarget::AdvanceTo(std::uint64_t cycle) {
  if (busy_ && !busy_->External && cycle >= busy_->End) {
    std::function<void()> commit = std::move(busy_->Commit);
    busy_.reset();
    if (commit) {
      commit();
    }
  }
}

// ---- pins of the serial interface -------------------------------------------------------

void PicTarget::SetClock(bool high, std::uint64_t cycle) {
  AdvanceTo(cycle);
  if (high == clock_) {
    return;
  }
  clock_ = high;
  clockChangedAt_ = cycle;
  if (mode_ != Mode::Program) {
    if (!idleClockLogged_) {
      idleClockLogged_ = true;
      const char* state = mode_ == Mode::Off ? "VDD off" : mode_ == Mode::Reset ? "VDD on, MCLR not at VPP"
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
  if (rises_ == 0) {
    const std::uint64_t gap = cycle - phaseEndedAt_;
    if (phase_ == Phase::Command && firstCommand_) {
      const std::uint64_t need = NsToCycles(family_.EntryHoldNs);
      if (gap < need) {
        garbled_ = "first clock " + Micros(gap) + " after program mode started; it needs " + Micros(need);
      }
      firstCommand_ = false;
    } else {
      const std::uint64_t need = NsToCycles(family_.CommandGapNs);
      if (gap < need) {
        garbled_ = std::string(phase_ == Phase::Command ? "first clock " : "data phase's first clock ") + Micros(gap) +
                   " after the last clock before it; it needs " + Micros(need);
      }
    }
    if (phase_ == Phase::Command && busy_ && !busy_->External) {
      busyAtStart_ = "the chip is busy with " + busy_->What + " for another " + Micros(busy_->End - cycle);
    }
  }
  ++rises_;
  if (phase_ == Phase::ReadOut && dataPhaseActs_) {
    const bool before = DataLevel();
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
    if (cycle - dataChangedAt_ < kSetupHoldCycles && garbled_.empty()) {
      garbled_ = "ICSPDAT changed " + std::to_string(cycle - dataChangedAt_) +
                 " cycles before the falling clock edge (setup needs 100 ns)";
    }
    if (DataLevel()) {
      shift_ |= 1u << falls_;
    }
    lastLatchAt_ = cycle;
    latchValid_ = true;
  }
  ++falls_;
  if (phase_ == Phase::Command && falls_ == 6) {
    phaseEndedAt_ = cycle;
    CommandDone(cycle);
  } else if (phase_ != Phase::Command && falls_ == 16) {
    phaseEndedAt_ = cycle;
    DataPhaseDone(cycle);
  }
}

// ---- commands -----------------------------------------------------------------------------

const char* PicTarget::OpName(Op op) {
  switch (op) {
    case Op::LoadConfig: return "Load Configuration";
    case Op::LoadProgram: return "Load Data for Program Memory";
    case Op::LoadData: return "Load Data for Data Memory";
    case Op::ReadProgram: return "Read Data from Program Memory";
    case Op::ReadData: return "Read Data from Data Memory";
    case Op::Increment: return "Increment Address";
    case Op::Begin08: return "Begin Programming 08";
    case Op::Begin18: return "Begin Programming 18";
    case Op::End: return "End Programming";
    case Op::BulkEraseProgram: return "Bulk Erase Program Memory";
    case Op::BulkEraseData: return "Bulk Erase Data Memory";
    case Op::ChipErase: return "Chip Erase";
    case Op::RowErase: return "Row Erase";
    case Op::Setup1: return "Bulk Erase Setup 1";
    case Op::Setup2: return "Bulk Erase Setup 2";
    case Op::Unknown: break;
  }
  return "unknown";
}

PicTarget::Op PicTarget::Decode(std::uint8_t code) const {
  // Exact codes first; the rest ignore bit 5.
  if (code == 0x08 && family_.Begin08.Present) return Op::Begin08;
  if (code == 0x18 && family_.Begin18.Present) return Op::Begin18;
  if (family_.EndCode && code == family_.EndCode) return Op::End;
  if (family_.HasSetupErase && code == 0x01) return Op::Setup1;
  if (family_.HasSetupErase && code == 0x07) return Op::Setup2;
  switch (code & 0x1F) {
    case 0x00: return Op::LoadConfig;
    case 0x02: return Op::LoadProgram;
    case 0x03: return Op::LoadData;
    case 0x04: return Op::ReadProgram;
    case 0x05: return Op::ReadData;
    case 0x06: return Op::Increment;
    case 0x09: return family_.BulkErase != BulkErase::None ? Op::BulkEraseProgram : Op::Unknown;
    case 0x0B: return family_.BulkErase != BulkErase::None ? Op::BulkEraseData : Op::Unknown;
    case 0x11: return family_.RowEraseUs ? Op::RowErase : Op::Unknown;
    case 0x1F: return family_.ChipEraseUs ? Op::ChipErase : Op::Unknown;
    default: return Op::Unknown;
  }
}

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
    why = busyAtStart_;
  } else if (busy_ && busy_->External && op != Op::End) {
    why = "sent during externally timed " + busy_->What + "; End Programming has to come first";
  }
  const std::string head = "command " + Hex(code, 2) + " (" + OpName(op) + ")";
  StartPhase(next);
  dataOp_ = op;
  dataPhaseActs_ = why.empty();
  if (!why.empty()) {
    setupStep_ = 0;
    Refuse(cycle, head + " refused: " + why);
    return;
  }
  if (next == Phase::ReadOut) {
    setupStep_ = 0;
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
    const std::uint16_t value = static_cast<std::uint16_t>((shift_ >> 1) & kErased);
    if (!garbled_.empty()) {
      Refuse(cycle, head + " refused: " + garbled_);
    } else if ((shift_ & 0x8001) != 0) {
      Refuse(cycle, head + " refused: start and stop bits have to be 0 (16 bits sent: " + Hex(shift_ & 0xFFFF) + ")");
    } else if (dataOp_ == Op::LoadData) {
      dataLatch_ = static_cast<std::uint8_t>(value & 0xFF);
      lastLoad_ = LastLoad::Data;
      loadedSinceBegin_ = true;
    } else {
      if (dataOp_ == Op::LoadConfig) {
        pc_ = kConfigBase;
      }
      if (dataOp_ == Op::LoadProgram || !family_.LoadConfigDiscardsData) {
        latches_[LatchSlot()] = value;
      }
      lastLoad_ = LastLoad::Program;
      loadedSinceBegin_ = true;
    }
  }
  StartPhase(Phase::Command);
}

void PicTarget::Execute(Op op, std::uint64_t cycle) {
  const int step = setupStep_;
  setupStep_ = 0;
  switch (op) {
    case Op::Increment:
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
        std::function<void()> commit = [this] { std::fill(program_.begin(), program_.end(), kErased); };
        if (pc_ == kConfigWord) {
          what = "erase of the whole chip (01 07 08 at 2007)";
          commit = [this] { EraseEverything(); };
        } else if (lastLoad_ == LastLoad::Data) {
          what = "erase of data memory (01 07 08)";
          commit = [this] { std::fill(eeprom_.begin(), eeprom_.end(), 0xFF); };
        }
        loadedSinceBegin_ = false;
        StartBusy(cycle, family_.Begin08.ProgramUs * kCyclesPerUs, family_.Begin08.External, false, what, commit);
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
        Refuse(cycle, std::string(OpName(op)) + " has no effect: the chip is code protected (this family needs " +
                          (family_.HasSetupErase ? "the 01 07 08 sequence" : "Chip Erase") + ")");
        return;
      }
      const Armed which = program ? Armed::Program : Armed::Data;
      if (family_.BulkErase == BulkErase::OnNextBegin) {
        armedErase_ = which;
        return;
      }
      const std::uint16_t pc = pc_;
      StartBusy(cycle, family_.BulkEraseUs * kCyclesPerUs, false, false,
                program ? "bulk erase of program memory" : "bulk erase of data memory", [this, which, pc] { BulkErase(which, pc); });
      return;
    }
    case Op::ChipErase:
      StartBusy(cycle, family_.ChipEraseUs * kCyclesPerUs, false, false, "chip erase", [this] { EraseEverything(); });
      return;
    case Op::RowErase: {
      if (pc_ >= kConfigBase) {
        return;
      }
      const std::size_t row = (pc_ & (program_.size() - 1)) & ~std::size_t{15};
      StartBusy(cycle, family_.RowEraseUs * kCyclesPerUs, false, false, "row erase at " + Hex(static_cast<unsigned>(row)),
                [this, row] {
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

void PicTarget::Begin(Op op, std::uint64_t cycle) {
  const PicCycle& rule = op == Op::Begin08 ? family_.Begin08 : family_.Begin18;
  const bool loaded = loadedSinceBegin_;
  loadedSinceBegin_ = false;
  if (armedErase_ != Armed::None) {
    const Armed which = armedErase_;
    armedErase_ = Armed::None;
    const std::uint16_t pc = pc_;
    StartBusy(cycle, family_.BulkEraseUs * kCyclesPerUs, rule.External, false,
              which == Armed::Program ? "bulk erase of program memory" : "bulk erase of data memory",
              [this, which, pc] { BulkErase(which, pc); });
    return;
  }
  if (family_.BeginNeedsLoad && !loaded) {
    Refuse(cycle, std::string(OpName(op)) + " refused: no Load command since the last Begin Programming");
    return;
  }
  if (lastLoad_ == LastLoad::Data) {
    const std::size_t index = pc_ & (eeprom_.size() - 1);
    const std::uint8_t value = dataLatch_;
    const WriteEffect effect = rule.Data;
    StartBusy(cycle, rule.DataUs * kCyclesPerUs, rule.External, false,
              (effect == WriteEffect::EraseRow ? "erase of data byte " : "write of data byte ") +
                  Hex(static_cast<unsigned>(index), 2),
              [this, index, value, effect] {
                if (DataProtected()) {
                  return;
                }
                if (effect == WriteEffect::EraseRow) {
                  eeprom_[index] = 0xFF;
                } else {
                  eeprom_[index] = effect == WriteEffect::Program ? eeprom_[index] & value : value;
                }
              });
    return;
  }
  if (pc_ >= kConfigBase) {
    if (rule.Program == WriteEffect::EraseRow) {
      Refuse(cycle, std::string(OpName(op)) + " refused: erasing does not work in configuration memory");
      return;
    }
    const std::uint16_t pc = pc_;
    const std::uint16_t value = latches_[LatchSlot()];
    StartBusy(cycle, rule.ProgramUs * kCyclesPerUs, rule.External, false, "write of configuration word " + Hex(pc),
              [this, pc, value] { ProgramConfigCell(pc, value); });
    return;
  }
  const std::size_t index = pc_ & (program_.size() - 1);
  const WriteEffect effect = rule.Program;
  if (effect == WriteEffect::EraseRow) {
    const std::size_t row = index & ~std::size_t{31};
    StartBusy(cycle, rule.ProgramUs * kCyclesPerUs, rule.External, false, "erase of the row at " + Hex(static_cast<unsigned>(row)),
              [this, row] {
                if (!CodeProtected()) {
                  std::fill_n(program_.begin() + static_cast<std::ptrdiff_t>(row), 32, kErased);
                }
              });
    return;
  }
  const std::size_t base = index & ~(latches_.size() - 1);
  const std::vector<std::uint16_t> values = latches_;
  ResetLatches();
  StartBusy(cycle, rule.ProgramUs * kCyclesPerUs, rule.External, false,
            "write of program memory at " + Hex(static_cast<unsigned>(base)) +
                (values.size() > 1 ? "-" + Hex(static_cast<unsigned>(base + values.size() - 1)) : ""),
            [this, base, values, effect] {
              if (CodeProtected()) {
                return;
              }
              for (std::size_t i = 0; i < values.size(); ++i) {
                std::uint16_t& cell = program_[base + i];
                cell = effect == WriteEffect::Program ? cell & values[i] : values[i];
              }
            });
}

void PicTarget::EndProgramming(std::uint64_t cycle) {
  if (family_.EndCode == 0x17) {
    ResetLatches();  // this End Programming also sets the write latches to all ones
  }
  if (busy_ && busy_->External) {
    if (cycle < busy_->End) {
      Refuse(cycle, "End Programming " + Micros(cycle - busy_->Start) + " after the start of " + busy_->What +
                        "; it needs " + Micros(busy_->End - busy_->Start) + " (nothing written)");
    } else if (busy_->Commit) {
      busy_->Commit();
    }
    busy_.reset();
  }
  if (family_.EndDischargeNs) {
    StartBusy(cycle, NsToCycles(family_.EndDischargeNs), false, true, "the pause after End Programming", nullptr);
  }
}

void PicTarget::StartBusy(std::uint64_t cycle, std::uint64_t cycles, bool external, bool discharge, std::string what,
                          std::function<void()> commit) {
  busy_ = BusyCycle{cycle, cycle + cycles, external, discharge, std::move(what), std::move(commit)};
}

// ---- dump -----------------------------------------------------------------------------------

bool PicTarget::DumpMemories(const std::string& dir) const {
  std::uint16_t lastConfig = chip_.ConfigWords == 2 ? kConfigWord2 : kConfigWord;
  if (chip_.CalibrationAddress) {
    lastConfig = std::max(lastConfig, chip_.CalibrationAddress);
  }
  std::vector<std::uint16_t> config;
  for (std::uint16_t address = kConfigBase; address <= lastConfig; ++address) {
    config.push_back(ReadConfigAt(address));
  }

  std::ofstream program(dir + "/program.bin", std::ios::binary);
  for (std::uint16_t word : program_) {
    program.put(static_cast<char>(word & 0xFF)).put(static_cast<char>(word >> 8));
  }
  std::ofstream eeprom(dir + "/eeprom.bin", std::ios::binary);
  eeprom.write(reinterpret_cast<const char*>(eeprom_.data()), static_cast<std::streamsize>(eeprom_.size()));
  std::ofstream configText(dir + "/config.txt");
  for (std::size_t i = 0; i < config.size(); ++i) {
    configText << Hex(static_cast<unsigned>(kConfigBase + i)) << ' ' << Hex(config[i]) << '\n';
  }

  std::ofstream hex(dir + "/memory.hex");
  HexWords(hex, 0, program_);
  HexWords(hex, kConfigBase, config);
  HexWords(hex, kEepromHexBase, std::vector<std::uint16_t>(eeprom_.begin(), eeprom_.end()));
  hex << ":00000001FF\n";

  std::ofstream state(dir + "/state.txt");
  state << "chip " << chip_.Name << '\n';
  state << "device-id " << Hex(ReadConfigAt(kDeviceIdWord)) << '\n';
  if (chip_.Osccal) {
    state << "osccal " << Hex(program_.back()) << " factory " << Hex(chip_.Osccal) << '\n';
    state << "bandgap " << Hex(ConfigCell(kConfigWord) & kBandgapBits) << " factory " << Hex(chip_.Bandgap) << '\n';
  }
  if (chip_.CalibrationAddress) {
    state << "calibration " << Hex(chip_.CalibrationAddress) << ' '
          << Hex(ConfigCell(chip_.CalibrationAddress)) << " factory " << Hex(chip_.CalibrationValue) << '\n';
  }
  state << "code-protect " << (CodeProtected() ? "on" : "off") << '\n';
  state << "data-protect " << (DataProtected() ? "on" : "off") << '\n';
  state << "vdd " << (vdd_ ? "on" : "off") << "\nmclr " << (vpp_ ? "vpp" : "low") << '\n';
  state << "program-mode " << (mode_ == Mode::Program ? "yes" : "no") << '\n';
  state << "program-mode-entries " << entries_ << '\n';

  std::ofstream log(dir + "/refusals.txt");
  for (const std::string& line : refusals_) {
    log << line << '\n';
  }
  return program.good() && eeprom.good() && configText.good() && hex.good() && state.good() && log.good();
}

}  // namespace simuno
