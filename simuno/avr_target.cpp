#include "simuno/avr_target.h"

#include <algorithm>
#include <cstdio>

#include "simuno/isp_opcodes.h"

namespace simuno {
namespace {

using namespace avr_isp;

// Datasheet worst cases (the same figures avrdude waits for).
constexpr std::uint32_t kFlashPageWriteUs = 4500;
constexpr std::uint32_t kEepromWriteUs = 3600;
constexpr std::uint32_t kChipEraseUs = 9000;
constexpr std::uint32_t kFuseWriteUs = 4500;
constexpr std::uint32_t kResetToEnableUs = 20000;

}  // namespace

AvrTarget::AvrTarget(const AvrPart& part, const AvrBoard& board)
    : part_(part),
      board_(board),
      flash_(part.FlashBytes, 0xFF),
      eeprom_(part.EepromBytes, 0xFF),
      lowFuse_(board.LowFuse.value_or(part.LowFuse)),
      highFuse_(board.HighFuse.value_or(part.HighFuse)),
      extendedFuse_(static_cast<std::uint8_t>(board.ExtendedFuse.value_or(part.ExtendedFuse) |
                                              ~part.ExtendedFuseBits)),
      lock_(static_cast<std::uint8_t>(board.Lock.value_or(0xFF) | 0xC0)),
      startLowFuse_(lowFuse_),
      startHighFuse_(highFuse_),
      powerUpHighFuse_(highFuse_),
      flashPage_(part.FlashPageBytes, 0xFF),
      eepromPage_(part.EepromPageBytes, 0xFF),
      eepromLoaded_(part.EepromPageBytes, false) {
  UpdateClockRunning(0);
}

double AvrTarget::ClockHz(std::uint64_t cycle) const {
  return AvrCpuClockHz(*part_.Cksel, startLowFuse_, {board_.CrystalHz, xtal1_.HzAt(cycle)});
}

void AvrTarget::UpdateClockRunning(std::uint64_t cycle) { clockRunning_ = ClockHz(cycle) > 0; }

void AvrTarget::Xtal1Rise(std::uint64_t cycle) {
  xtal1_.Rise(cycle);
  UpdateClockRunning(cycle);
}

void AvrTarget::ClearPageBuffers() {
  std::fill(flashPage_.begin(), flashPage_.end(), 0xFF);
  std::fill(eepromPage_.begin(), eepromPage_.end(), 0xFF);
  std::fill(eepromLoaded_.begin(), eepromLoaded_.end(), false);
}

void AvrTarget::ResetLine(bool high, std::uint64_t cycle) {
  // RSTDISBL, read at the last start-up, and DWEN, read at power-up, make the pin something
  // else: the chip runs on whatever the line does.
  const bool resetDisabled = (startHighFuse_ & part_.RstdisblMask) != part_.RstdisblMask ||
                             (powerUpHighFuse_ & part_.DwenMask) != part_.DwenMask;
  if (resetDisabled || !high == inReset_) {
    return;
  }
  inReset_ = !high;
  // Either edge is a reset: programming mode ends, the page buffers are cleared, and the
  // chip's SPI starts over. Leaving reset, the chip reads its fuses (the clock among them).
  enabled_ = false;
  frame_.Clear();
  ClearPageBuffers();
  bits_ = 0;
  chipSck_ = sckPin_;
  lostPhaseLogged_ = false;
  modeMisfit_ = false;
  loadOut_ = false;
  if (inReset_) {
    resetFellAt_ = cycle;
    shiftOut_ = 0xFF;
    miso_ = true;
  } else {
    startLowFuse_ = lowFuse_;
    startHighFuse_ = highFuse_;
  }
  UpdateClockRunning(cycle);
}

// More than 2 CPU clocks below 12 MHz, more than 3 from 12 MHz on (the datasheet's serial
// programming characteristics).
bool AvrTarget::PhaseSeen(std::uint64_t length, std::uint64_t cycle) const {
  const double hz = ClockHz(cycle);
  const double clocks = static_cast<double>(length) * hz / kUnoClockHz;
  return clocks > (hz >= 12e6 ? 3 : 2);
}

// The first lost phase after each reset edge, so a clock that is too fast logs once per
// attempt to enter programming mode.
void AvrTarget::NoteLostPhase(bool high, std::uint64_t length, std::uint64_t cycle) {
  if (lostPhaseLogged_) {
    return;
  }
  lostPhaseLogged_ = true;
  const double hz = ClockHz(cycle);
  const std::string misfit = SckPhaseMisfit(length, hz, hz >= 12e6 ? 3 : 2, PhaseRule::LongerThan);
  refusals_.Add(cycle, std::string(high ? "SCK high " : "SCK low ") + misfit.substr(4) +
                           ": the chip did not see it, its bits slip");
}

// The pins: a phase counts once it has ended, if the chip's clock could see it.
void AvrTarget::SckEdge(bool high, bool mosi, std::uint64_t cycle) {
  if (high == sckPin_) {
    return;
  }
  const bool ended = sckPin_;
  const bool endedMosi = mosiAtRise_;
  const std::uint64_t endedStart = sckPinSince_;
  const std::uint64_t length = cycle - sckPinSince_;
  sckPin_ = high;
  sckPinSince_ = cycle;
  if (high) {
    mosiAtRise_ = mosi;
  }
  if (!inReset_) {
    return;
  }
  if (endedStart >= resetFellAt_ && (shortestSckPhase_ == 0 || length < shortestSckPhase_)) {
    shortestSckPhase_ = length;
  }
  UpdateClockRunning(cycle);
  if (!clockRunning_) {
    return;
  }
  if (!PhaseSeen(length, cycle)) {
    NoteLostPhase(ended, length, endedStart);
    return;
  }
  if (ended == chipSck_) {
    return;  // a lost phase between two of this level: one long phase to the chip
  }
  chipSck_ = ended;
  if (ended) {
    ChipRise(endedMosi, endedStart);
  } else {
    ChipFall(endedStart);
  }
}

// Mode 0 inside the chip: MOSI sampled on the rising edge, MISO moved on the falling one.
void AvrTarget::ChipRise(bool mosi, std::uint64_t cycle) {
  if (bits_ == 0) {
    byteStart_ = cycle;
  }
  shiftIn_ = static_cast<std::uint8_t>(shiftIn_ << 1 | (mosi ? 1 : 0));
  if (++bits_ == 8) {
    bits_ = 0;
    loadOut_ = true;
    ReceiveByte(shiftIn_, byteStart_, cycle);
  }
}

void AvrTarget::ChipFall(std::uint64_t cycle) {
  if (loadOut_) {
    loadOut_ = false;
    shiftOut_ = NextMisoByte(cycle);
  }
  miso_ = (shiftOut_ >> (7 - bits_)) & 1;
}

// Eight even SCK periods, the master sampling MISO on each rising edge. In the modes with
// CPHA set the master moves MOSI on the edge the chip samples it on, so the chip takes the
// bit before.
void AvrTarget::ClockEvenByte(std::uint8_t mosi, std::uint64_t start, std::uint64_t half, int mode,
                              std::uint8_t* miso) {
  const bool shifted = mode > 0;
  if (shifted && !modeMisfit_ && inReset_) {
    refusals_.Add(start, SpiModeMisfit(SpiByteTiming{.SpiMode = mode}, 0) +
                             ": the chip's bits are shifted by one");
  }
  modeMisfit_ = shifted && inReset_;
  std::uint8_t in = 0;
  for (int i = 0; i < 8; ++i) {
    const bool bit = (mosi >> (7 - i)) & 1;
    const bool chipBit = !shifted ? bit : i == 0 ? mosiAtRise_ : ((mosi >> (8 - i)) & 1);
    SckEdge(true, chipBit, start + (2 * i + 1) * half);
    in = static_cast<std::uint8_t>(in << 1 | (miso_ ? 1 : 0));
    SckEdge(false, chipBit, start + (2 * i + 2) * half);
  }
  if (miso) {
    *miso = in;
  }
}

void AvrTarget::MosiByte(std::uint8_t value, const SpiByteTiming& timing) {
  ExchangeByte(value, timing);
}

std::uint8_t AvrTarget::ExchangeByte(std::uint8_t mosi, const SpiByteTiming& timing) {
  const bool driven = DrivesMiso();
  std::uint64_t half = timing.ShortestHalfPeriod;
  if (half == 0) {
    half = std::max<std::uint64_t>(1, (timing.EndCycle - timing.StartCycle) / 16);
  }
  std::uint8_t miso = 0xFF;
  ClockEvenByte(mosi, timing.StartCycle, half, timing.SpiMode, &miso);
  return driven ? miso : 0xFF;
}

void AvrTarget::Refuse(const std::string& why) {
  refusals_.Add(frame_.Start(), frame_.Text() + " " + why);
}

// The wait comes to 20000 * 16 = 320000 Uno cycles; a byte starting exactly that long after the
// edge is accepted.
bool AvrTarget::TooSoonAfterReset(std::uint64_t cycle) const {
  return cycle < resetFellAt_ + MicrosToCycles(kResetToEnableUs);
}

// Counts in 16-bit words, so callers double it for a byte index. With extended address 1 and bytes
// 23 45 the m2560 gets word 0x12345. The mask wraps addresses beyond the part's flash, which keeps
// the index inside flash_.
std::uint32_t AvrTarget::FlashWordAddress() const {
  const std::uint32_t word = static_cast<std::uint32_t>(extendedAddress_) << 16 |
                             static_cast<std::uint32_t>(frame_[1]) << 8 | frame_[2];
  return word & (part_.FlashBytes / 2 - 1);
}

std::uint32_t AvrTarget::EepromAddress() const {
  return (static_cast<std::uint32_t>(frame_[1]) << 8 | frame_[2]) & (part_.EepromBytes - 1);
}

// The fourth byte of a read instruction, from the first three.
std::uint8_t AvrTarget::ReadByte() const {
  const std::uint8_t op = frame_[0];
  switch (op) {
    case kReadFlashLow:
    case kReadFlashHigh:
      return flash_[FlashWordAddress() * 2 + (op == kReadFlashHigh ? 1 : 0)];
    case kReadEeprom:
      return eeprom_[EepromAddress()];
    case kReadSignature:
      // Two address bits can select four bytes but the signature has three; index 3 reads FF
      // instead of running past the array.
      return (frame_[2] & 0x03) < 3 ? part_.Signature[frame_[2] & 0x03] : 0xFF;
    case kReadCalibration:
      return part_.Calibration;
    case kReadFuseOrExtended:
      return frame_[1] == kFuseSelect ? extendedFuse_ : lowFuse_;
    case kReadLockOrHighFuse:
      return frame_[1] == kFuseSelect ? highFuse_ : lock_;
    default:
      return frame_[2];  // not a read: the echo
  }
}

std::uint8_t AvrTarget::NextMisoByte(std::uint64_t cycle) {
  if (!inReset_ || !clockRunning_ || TooSoonAfterReset(cycle)) {
    return 0xFF;
  }
  if (frame_.Count() == 0) {
    return lastByte_;
  }
  if (frame_.Count() < 3) {
    return frame_[frame_.Count() - 1];
  }
  if (frame_[0] == kPollReady) {
    return BusyAt(cycle) ? 0x01 : 0x00;
  }
  if (!enabled_ || frame_[0] == kWriteGroup) {
    return frame_[2];
  }
  return BusyAt(cycle) ? 0xFF : ReadByte();
}

void AvrTarget::ReceiveByte(std::uint8_t value, std::uint64_t start, std::uint64_t end) {
  if (frame_.Count() == 0) {
    frameTooEarly_ = TooSoonAfterReset(start);
  }
  SpiByteTiming timing;
  timing.StartCycle = start;
  timing.EndCycle = end;
  frame_.Add(value, timing, "");
  lastByte_ = value;
  if (frame_.Complete()) {
    Execute(end);
    frame_.Clear();
  }
}

void AvrTarget::StartBusy(std::uint64_t endCycle, std::uint32_t micros) {
  busyUntil_ = endCycle + MicrosToCycles(micros);
}

// EESAVE counts as programmed when its bit is 0. The m328p's factory high fuse D9 has bit 3 set,
// so EEPROM is erased too; D1 would keep it. Fuses stay, and this is the one place where cleared
// lock bits return to 1.
void AvrTarget::ChipErase() {
  std::fill(flash_.begin(), flash_.end(), 0xFF);
  const bool eesave = (highFuse_ & (1u << part_.EesaveBit)) == 0;  // programmed = 0
  if (!eesave) {
    std::fill(eeprom_.begin(), eeprom_.end(), 0xFF);
  }
  lock_ = 0xFF;
}

void AvrTarget::Execute(std::uint64_t endCycle) {
  if (frameTooEarly_) {
    Refuse("ignored: less than 20 ms after reset went low");
    return;
  }
  if (frame_[0] == kWriteGroup && frame_[1] == kProgrammingEnable) {
    enabled_ = true;
    return;
  }
  if (!enabled_) {
    Refuse("ignored: programming not enabled");
    return;
  }
  switch (frame_[0]) {
    case kWriteGroup:
      ExecuteWriteGroup(endCycle);
      return;
    case kLoadPageLow:
    case kLoadPageHigh:
    case kWritePage:
    case kLoadExtendedAddress:
      ExecuteFlash(endCycle);
      return;
    case kWriteEeprom:
    case kLoadEepromPage:
    case kWriteEepromPage:
      ExecuteEeprom(endCycle);
      return;
    case kReadFlashLow:
    case kReadFlashHigh:
    case kReadEeprom:
    case kReadSignature:
    case kReadCalibration:
    case kReadFuseOrExtended:
    case kReadLockOrHighFuse:
    case kPollReady:
      return;  // answered in NextMisoByte
    default:
      Refuse("unknown instruction");
  }
}

// Every instruction that writes, erases or loads is refused while the chip is busy.
bool AvrTarget::RefusedWhileBusy() {
  if (!BusyAt(frame_.Start())) {
    return false;
  }
  Refuse("refused: busy");
  return true;
}

// AC xx: chip erase, fuses and lock.
void AvrTarget::ExecuteWriteGroup(std::uint64_t endCycle) {
  if (RefusedWhileBusy()) {
    return;
  }
  const std::uint8_t data = frame_[3];
  switch (frame_[1]) {
    case kChipErase:
      ChipErase();
      StartBusy(endCycle, kChipEraseUs);
      return;
    case kWriteLowFuse:
      lowFuse_ = data;
      break;
    case kWriteHighFuse: {
      // SPIEN is out of ISP's reach: it stays as it is.
      const std::uint8_t kept =
          static_cast<std::uint8_t>((data & ~part_.SpienMask) | (highFuse_ & part_.SpienMask));
      if (kept != data) {
        Refuse("SPIEN cannot be changed over ISP: kept as it was");
      }
      highFuse_ = kept;
      break;
    }
    case kWriteExtendedFuse:
      extendedFuse_ = static_cast<std::uint8_t>(data | ~part_.ExtendedFuseBits);
      break;
    case kWriteLock:
      lock_ &= static_cast<std::uint8_t>(data | 0xC0);  // lock bits can only be programmed
      break;
    default:
      Refuse("unknown instruction");
      return;
  }
  StartBusy(endCycle, kFuseWriteUs);
}

// The flash page buffer, the page write and the extended address.
void AvrTarget::ExecuteFlash(std::uint64_t endCycle) {
  if (RefusedWhileBusy()) {
    return;
  }
  const std::uint32_t pageWords = part_.FlashPageBytes / 2u;
  switch (frame_[0]) {
    case kLoadPageLow:
    case kLoadPageHigh:
      flashPage_[(frame_[2] & (pageWords - 1)) * 2 + (frame_[0] == kLoadPageHigh ? 1 : 0)] =
          frame_[3];
      return;
    case kWritePage: {
      const std::uint32_t start = (FlashWordAddress() & ~(pageWords - 1)) * 2;
      for (std::uint32_t i = 0; i < part_.FlashPageBytes; ++i) {
        flash_[start + i] &= flashPage_[i];  // programming only clears bits
      }
      std::fill(flashPage_.begin(), flashPage_.end(), 0xFF);
      StartBusy(endCycle, kFlashPageWriteUs);
      return;
    }
    default:  // kLoadExtendedAddress
      if (part_.FlashBytes <= 0x20000) {
        Refuse("unknown instruction (no extended addressing on this part)");
        return;
      }
      extendedAddress_ = frame_[2];
  }
}

// EEPROM byte writes, and the EEPROM page buffer and its write.
void AvrTarget::ExecuteEeprom(std::uint64_t endCycle) {
  if (RefusedWhileBusy()) {
    return;
  }
  switch (frame_[0]) {
    case kWriteEeprom:
      // Unlike flash, the byte is replaced outright, so bits can go back to 1 without an erase.
      eeprom_[EepromAddress()] = frame_[3];
      StartBusy(endCycle, kEepromWriteUs);
      return;
    case kLoadEepromPage: {
      const std::size_t index = frame_[2] & (part_.EepromPageBytes - 1);
      eepromPage_[index] = frame_[3];
      eepromLoaded_[index] = true;
      return;
    }
    default: {  // kWriteEepromPage
      const std::uint32_t start = EepromAddress() & ~(part_.EepromPageBytes - 1u);
      for (std::size_t i = 0; i < eepromPage_.size(); ++i) {
        // A separate flag is needed because FF is also a value that may be loaded and must then be
        // written.
        if (eepromLoaded_[i]) {
          eeprom_[start + i] = eepromPage_[i];  // only the loaded bytes are written
        }
      }
      std::fill(eepromPage_.begin(), eepromPage_.end(), 0xFF);
      std::fill(eepromLoaded_.begin(), eepromLoaded_.end(), false);
      StartBusy(endCycle, kEepromWriteUs);
    }
  }
}

bool AvrTarget::DumpMemories(const std::string& dir) const {
  char fuses[64];
  std::snprintf(fuses, sizeof fuses, "lfuse %02X\nhfuse %02X\nefuse %02X\nlock %02X\n", lowFuse_,
                highFuse_, extendedFuse_, lock_);
  const bool flash = WriteBinaryFile(dir + "/flash.bin", flash_);
  const bool eeprom = WriteBinaryFile(dir + "/eeprom.bin", eeprom_);
  const bool fuseText = WriteTextFile(dir + "/fuses.txt", fuses);
  const bool sck = WriteTextFile(dir + "/sck.txt", std::to_string(shortestSckPhase_) + "\n");
  return flash && eeprom && fuseText && sck && refusals_.Write(dir);
}

}  // namespace simuno
