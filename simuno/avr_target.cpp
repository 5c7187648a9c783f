/*
 * Plays the chip's side of the programming link, one SPI byte at a time. ResetLine opens and
 * closes programming mode; while reset is low, NextMisoByte answers from the bytes already in the
 * frame and MosiByte then adds the incoming one, so the answer has to be asked for before its byte
 * is handed in. The fourth byte sends the frame to Execute, which changes memories, fuses or mode,
 * or logs why nothing happened. Time is counted in Uno cycles: a write takes effect in the arrays
 * at once, and busyUntil_ alone makes the chip look occupied afterwards.
 */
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

constexpr std::uint8_t kInternalRcCksel = 0x2;  // 8 MHz calibrated RC oscillator
// Any other clock source is taken to be a 16 MHz crystal on the target board (assumed).
constexpr double kCrystalHz = 16e6;

// Flash, EEPROM and page sizes must be powers of two, because addresses are wrapped and pages
// aligned by masking with size - 1. FindAvrPart hands out pointers into this table, which stay
// valid for the whole run.
const AvrPart kParts[] = {
    {.Name = "m328p", .Signature = {0x1E, 0x95, 0x0F}, .FlashBytes = 32768, .FlashPageBytes = 128,
     .EepromBytes = 1024, .EepromPageBytes = 4, .LowFuse = 0x62, .HighFuse = 0xD9, .ExtendedFuse = 0xFF,
     .ExtendedFuseBits = 0x07, .EesaveBit = 3, .SlowOscillatorCksel = 0x3, .Calibration = 0x9C},
    {.Name = "t85", .Signature = {0x1E, 0x93, 0x0B}, .FlashBytes = 8192, .FlashPageBytes = 64,
     .EepromBytes = 512, .EepromPageBytes = 4, .LowFuse = 0x62, .HighFuse = 0xDF, .ExtendedFuse = 0xFF,
     .ExtendedFuseBits = 0x01, .EesaveBit = 6, .SlowOscillatorCksel = 0x4, .Calibration = 0x8A},
    {.Name = "m2560", .Signature = {0x1E, 0x98, 0x01}, .FlashBytes = 262144, .FlashPageBytes = 256,
     .EepromBytes = 4096, .EepromPageBytes = 8, .LowFuse = 0x62, .HighFuse = 0x99, .ExtendedFuse = 0xFF,
     .ExtendedFuseBits = 0x07, .EesaveBit = 3, .SlowOscillatorCksel = 0x3, .Calibration = 0xA3},
};

// The low four bits pick the source and a 0 in bit 7 divides it by 8. The factory value 62 gives
// source 2 with bit 7 clear, so 8 MHz / 8 = 1 MHz; E2 gives the full 8 MHz.
double ClockFromLowFuse(const AvrPart& part, std::uint8_t lowFuse) {
  const std::uint8_t cksel = lowFuse & 0x0F;
  double hz = kCrystalHz;
  if (cksel == kInternalRcCksel) {
    hz = 8e6;
  } else if (cksel == part.SlowOscillatorCksel) {
    hz = 128e3;
  }
  const bool divideBy8 = (lowFuse & 0x80) == 0;  // CKDIV8 programmed
  return divideBy8 ? hz / 8 : hz;
}

}  // namespace

const AvrPart* FindAvrPart(std::string_view name) {
  for (const AvrPart& part : kParts) {
    if (part.Name == name) {
      return &part;
    }
  }
  return nullptr;
}

// Memories start erased and fuses at their factory values. part_ is a reference, so the part
// passed in must outlive the target.
AvrTarget::AvrTarget(const AvrPart& part)
    : part_(part),
      flash_(part.FlashBytes, 0xFF),
      eeprom_(part.EepromBytes, 0xFF),
      lowFuse_(part.LowFuse),
      highFuse_(part.HighFuse),
      extendedFuse_(part.ExtendedFuse),
      flashPage_(part.FlashPageBytes, 0xFF),
      eepromPage_(part.EepromPageBytes, 0xFF),
      eepromLoaded_(part.EepromPageBytes, false),
      clockHz_(ClockFromLowFuse(part, part.LowFuse)) {}

// A repeated level is no edge and changes nothing, so driving low twice neither restarts the wait
// nor ends programming mode. busyUntil_ is left as it is: a write begun before the edge still runs
// out its time.
void AvrTarget::ResetLine(bool high, std::uint64_t cycle) {
  const bool low = !high;
  if (low == resetLow_) {
    return;
  }
  resetLow_ = low;
  // Either edge ends programming mode; a low edge starts the 20 ms wait again. The clock
  // source is latched from the fuses, as at any reset.
  enabled_ = false;
  frame_.Clear();
  if (low) {
    resetFellAt_ = cycle;
    // A newly written low fuse changes the tolerated SCK speed from here on, not from the moment
    // it was written.
    clockHz_ = ClockFromLowFuse(part_, lowFuse_);
  }
}

// SPI mode 0, and SCK phases longer than 2 target clocks below 12 MHz, at least 3 from
// 12 MHz on (the datasheet's serial programming characteristics).
std::string AvrTarget::TimingMisfit(const SpiByteTiming& timing) const {
  const std::string mode = SpiModeMisfit(timing, 0);
  if (!mode.empty()) {
    return mode;
  }
  // At 1 MHz a target clock is 16 Uno cycles, so a phase must exceed 32 cycles; at 16 MHz 3 cycles
  // are enough.
  return clockHz_ >= 12e6 ? SckPhaseMisfit(timing, clockHz_, 3, PhaseRule::AtLeast)
                          : SckPhaseMisfit(timing, clockHz_, 2, PhaseRule::LongerThan);
}

void AvrTarget::Refuse(const std::string& why) { refusals_.Add(frame_.Start(), frame_.Text() + " " + why); }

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

// The frame's count says which byte is about to be clocked: 0 means the first byte of an
// instruction, 3 the fourth.
std::uint8_t AvrTarget::NextMisoByte(std::uint64_t cycle) {
  if (!resetLow_) {
    return 0xFF;  // the chip runs its own program; MISO is not ours
  }
  if ((frame_.Count() > 0 && frame_.Garbled()) || TooSoonAfterReset(cycle)) {
    return 0xFF;
  }
  if (frame_.Count() == 0) {
    // Between instructions the echo is the last byte of the previous one, kept apart from the
    // frame.
    return lastByte_;
  }
  if (frame_.Count() < 3) {
    // The third byte thus returns the second, which is how a programmer sees 53 come back from
    // Programming Enable.
    return frame_[frame_.Count() - 1];
  }
  // Has to come before the busy test below, which would turn the poll's answer into FF.
  if (frame_[0] == kPollReady) {
    return BusyAt(cycle) ? 0x01 : 0x00;
  }
  if (!enabled_ || frame_[0] == kWriteGroup) {
    return frame_[2];
  }
  return BusyAt(cycle) ? 0xFF : ReadByte();
}

// Bytes sent while reset is high are not for the programming interface and leave the frame and the
// SCK record untouched.
void AvrTarget::MosiByte(std::uint8_t value, const SpiByteTiming& timing) {
  if (!resetLow_) {
    return;
  }
  // 0 stands for "not measured" in the timing and "none seen" in the record, so neither may win
  // the comparison as a minimum.
  if (timing.ShortestHalfPeriod != 0 &&
      (shortestSckPhase_ == 0 || timing.ShortestHalfPeriod < shortestSckPhase_)) {
    shortestSckPhase_ = timing.ShortestHalfPeriod;
  }
  // Judged once, at the first byte: an instruction that starts inside the wait is ignored even if
  // its last byte falls after it.
  if (frame_.Count() == 0) {
    frameTooEarly_ = TooSoonAfterReset(timing.StartCycle);
  }
  // A badly clocked byte is still added, so the four-byte grouping holds and the next instruction
  // starts where it should.
  frame_.Add(value, timing, TimingMisfit(timing));
  lastByte_ = value;
  if (frame_.Complete()) {
    Execute(timing.EndCycle);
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

// The order of the checks decides which reason is logged: too early, then garbled, then not
// enabled. Programming Enable is taken before the enabled_ test, since it is the instruction that
// sets it.
void AvrTarget::Execute(std::uint64_t endCycle) {
  if (frameTooEarly_) {
    Refuse("ignored: less than 20 ms after reset went low");
    return;
  }
  if (frame_.Garbled()) {
    Refuse("garbled: " + frame_.Misfit());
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
    case kWriteHighFuse:
      highFuse_ = data;
      break;
    case kWriteExtendedFuse:
      // Bits the part lacks are forced to 1: on the m328p, with mask 07, writing 05 stores FD.
      extendedFuse_ = static_cast<std::uint8_t>(data | ~part_.ExtendedFuseBits);
      break;
    case kWriteLock:
      // The AND lets bits go from 1 to 0 and not back. From FF, writing CF and then FC leaves CC.
      lock_ &= static_cast<std::uint8_t>(data | 0xC0);  // lock bits can only be programmed
      break;
    default:
      Refuse("unknown instruction");
      return;
  }
  // Reached by the fuse and lock writes; the erase has set its own longer time and returned.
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
      // The word address wraps within the page and the opcode picks the half: on the m328p, word
      // 41 hex with the high opcode lands at (0x41 & 0x3F) * 2 + 1 = 3. Loading starts no busy
      // time.
      flashPage_[(frame_[2] & (pageWords - 1)) * 2 + (frame_[0] == kLoadPageHigh ? 1 : 0)] = frame_[3];
      return;
    case kWritePage: {
      // Rounds down to the page's first word, then converts to bytes: with 64-word pages, word
      // 0x145 becomes 0x140 and byte 0x280.
      const std::uint32_t start = (FlashWordAddress() & ~(pageWords - 1)) * 2;
      for (std::uint32_t i = 0; i < part_.FlashPageBytes; ++i) {
        flash_[start + i] &= flashPage_[i];  // programming only clears bits
      }
      // FF leaves flash unchanged under the AND, so words not loaded before the next page write
      // keep their contents.
      std::fill(flashPage_.begin(), flashPage_.end(), 0xFF);
      StartBusy(endCycle, kFlashPageWriteUs);
      return;
    }
    default:  // kLoadExtendedAddress
      // Up to 128 KiB, 16 address bits reach all 64 Ki words. On larger parts the value stays for
      // later reads and page writes until it is loaded again.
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

// The first four results are stored before they are combined, so one failed file does not keep the
// others of these four from being written. The directory must already exist.
bool AvrTarget::DumpMemories(const std::string& dir) const {
  char fuses[64];
  std::snprintf(fuses, sizeof fuses, "lfuse %02X\nhfuse %02X\nefuse %02X\nlock %02X\n", lowFuse_, highFuse_,
                extendedFuse_, lock_);
  const bool flash = WriteBinaryFile(dir + "/flash.bin", flash_);
  const bool eeprom = WriteBinaryFile(dir + "/eeprom.bin", eeprom_);
  const bool fuseText = WriteTextFile(dir + "/fuses.txt", fuses);
  const bool sck = WriteTextFile(dir + "/sck.txt", std::to_string(shortestSckPhase_) + "\n");
  return flash && eeprom && fuseText && sck && refusals_.Write(dir);
}

}  // namespace simuno
