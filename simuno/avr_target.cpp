#include "simuno/avr_target.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace simuno {
namespace {

constexpr double kUnoClockHz = 16e6;

// Datasheet worst cases (the same figures avrdude waits for).
constexpr std::uint32_t kFlashPageWriteUs = 4500;
constexpr std::uint32_t kEepromWriteUs = 3600;
constexpr std::uint32_t kChipEraseUs = 9000;
constexpr std::uint32_t kFuseWriteUs = 4500;
constexpr std::uint32_t kResetToEnableUs = 20000;

constexpr std::uint8_t kInternalRcCksel = 0x2;  // 8 MHz calibrated RC oscillator
// Any other clock source is taken to be a 16 MHz crystal on the target board (assumed).
constexpr double kCrystalHz = 16e6;

const AvrPart kParts[] = {
    // name     signature          flash   page eeprom page  lfuse hfuse efuse bits eesave slow cal
    {"m328p", {0x1E, 0x95, 0x0F}, 32768, 128, 1024, 4, 0x62, 0xD9, 0xFF, 0x07, 3, 0x3, 0x9C},
    {"t85", {0x1E, 0x93, 0x0B}, 8192, 64, 512, 4, 0x62, 0xDF, 0xFF, 0x01, 6, 0x4, 0x8A},
    {"m2560", {0x1E, 0x98, 0x01}, 262144, 256, 4096, 8, 0x62, 0x99, 0xFF, 0x07, 3, 0x3, 0xA3},
};

std::uint64_t MicrosToCycles(std::uint32_t micros) {
  return static_cast<std::uint64_t>(micros) * static_cast<std::uint64_t>(kUnoClockHz / 1e6);
}

std::string HexBytes(const std::array<std::uint8_t, 4>& bytes) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X %02X %02X %02X", bytes[0], bytes[1], bytes[2], bytes[3]);
  return text;
}

double ClockFromLowFuse(const AvrPart& part, std::uint8_t lowFuse) {
  const std::uint8_t cksel = lowFuse & 0x0F;
  double hz = kCrystalHz;
  if (cksel == kInternalRcCksel) {
    hz = 8e6;
  } else if (cksel == part.slowOscillatorCksel) {
    hz = 128e3;
  }
  const bool divideBy8 = (lowFuse & 0x80) == 0;  // CKDIV8 programmed
  return divideBy8 ? hz / 8 : hz;
}

}  // namespace

const AvrPart* FindAvrPart(std::string_view name) {
  for (const AvrPart& part : kParts) {
    if (part.name == name) {
      return &part;
    }
  }
  return nullptr;
}

AvrTarget::AvrTarget(const AvrPart& part)
    : part_(part),
      flash_(part.flashBytes, 0xFF),
      eeprom_(part.eepromBytes, 0xFF),
      lowFuse_(part.lowFuse),
      highFuse_(part.highFuse),
      extendedFuse_(part.extendedFuse),
      flashPage_(part.flashPageBytes, 0xFF),
      eepromPage_(part.eepromPageBytes, 0xFF),
      eepromLoaded_(part.eepromPageBytes, false),
      clockHz_(ClockFromLowFuse(part, part.lowFuse)) {}

void AvrTarget::ResetLine(bool high, std::uint64_t cycle) {
  const bool low = !high;
  if (low == resetLow_) {
    return;
  }
  resetLow_ = low;
  // Either edge ends programming mode; a low edge starts the 20 ms wait again. The clock
  // source is latched from the fuses, as at any reset.
  enabled_ = false;
  framePos_ = 0;
  if (low) {
    resetFellAt_ = cycle;
    clockHz_ = ClockFromLowFuse(part_, lowFuse_);
  }
}

bool AvrTarget::TimingFits(const SpiByteTiming& timing, std::string& why) const {
  if (timing.spiMode >= 0 && timing.spiMode != 0) {
    why = "SPI mode " + std::to_string(timing.spiMode) + ", the chip needs mode 0";
    return false;
  }
  // SCK high and low phases longer than 2 target clocks below 12 MHz, at least 3 from 12 MHz
  // on (the datasheet's serial programming characteristics).
  const std::uint64_t phase = timing.shortestHalfPeriod;
  const double targetClocks = static_cast<double>(phase) * clockHz_ / kUnoClockHz;
  const bool fits = clockHz_ >= 12e6 ? targetClocks >= 3 : targetClocks > 2;
  if (phase != 0 && !fits) {
    why = "SCK phase of " + std::to_string(phase) + " cycles is " + (clockHz_ >= 12e6 ? "shorter than 3" : "not longer than 2") +
          " target clocks (target at " + std::to_string(static_cast<long>(clockHz_)) + " Hz)";
    return false;
  }
  return true;
}

void AvrTarget::Refuse(const std::string& why) {
  refusals_.push_back("cycle " + std::to_string(frameStart_) + ": " + why);
}

std::uint32_t AvrTarget::FlashWordAddress() const {
  const std::uint32_t word = static_cast<std::uint32_t>(extendedAddress_) << 16 |
                             static_cast<std::uint32_t>(frame_[1]) << 8 | frame_[2];
  return word & (part_.flashBytes / 2 - 1);
}

// The fourth byte of a read instruction, from the first three.
std::uint8_t AvrTarget::ReadByte() const {
  const std::uint8_t op = frame_[0];
  switch (op) {
    case 0x20:
    case 0x28:
      return flash_[FlashWordAddress() * 2 + (op == 0x28 ? 1 : 0)];
    case 0xA0:
      return eeprom_[(static_cast<std::uint32_t>(frame_[1]) << 8 | frame_[2]) & (part_.eepromBytes - 1)];
    case 0x30:
      return (frame_[2] & 0x03) < 3 ? part_.signature[frame_[2] & 0x03] : 0xFF;
    case 0x38:
      return part_.calibration;
    case 0x50:
      return frame_[1] == 0x08 ? extendedFuse_ : lowFuse_;
    case 0x58:
      return frame_[1] == 0x08 ? highFuse_ : lock_;
    default:
      return frame_[2];  // not a read: the echo
  }
}

std::uint8_t AvrTarget::NextMisoByte(std::uint64_t cycle) {
  if (!resetLow_) {
    return 0xFF;  // the chip runs its own program; MISO is not ours
  }
  if (frameGarbled_ || cycle < resetFellAt_ + MicrosToCycles(kResetToEnableUs)) {
    return 0xFF;
  }
  if (framePos_ == 0) {
    return lastByte_;
  }
  if (framePos_ < 3) {
    return frame_[static_cast<std::size_t>(framePos_ - 1)];
  }
  if (frame_[0] == 0xF0) {
    return BusyAt(cycle) ? 0x01 : 0x00;
  }
  if (!enabled_ || frame_[0] == 0xAC) {
    return frame_[2];
  }
  return BusyAt(cycle) ? 0xFF : ReadByte();
}

void AvrTarget::MosiByte(std::uint8_t value, const SpiByteTiming& timing) {
  if (!resetLow_) {
    return;
  }
  if (timing.shortestHalfPeriod != 0 &&
      (shortestSckPhase_ == 0 || timing.shortestHalfPeriod < shortestSckPhase_)) {
    shortestSckPhase_ = timing.shortestHalfPeriod;
  }
  std::string why;
  const bool fits = TimingFits(timing, why);
  if (framePos_ == 0) {
    frameStart_ = timing.startCycle;
    frameGarbled_ = false;
    frameTooEarly_ = timing.startCycle < resetFellAt_ + MicrosToCycles(kResetToEnableUs);
  }
  if (!fits && !frameGarbled_) {
    frameGarbled_ = true;
    garbleReason_ = why;
  }
  frame_[static_cast<std::size_t>(framePos_++)] = value;
  lastByte_ = value;
  if (framePos_ == 4) {
    Execute(timing.endCycle);
    framePos_ = 0;
    frameGarbled_ = false;
  }
}

// Instructions that write, erase or load; they are refused while the chip is busy.
bool AvrTarget::ChangesChip() const {
  switch (frame_[0]) {
    case 0xAC:
    case 0x40:
    case 0x48:
    case 0x4C:
    case 0x4D:
    case 0xC0:
    case 0xC1:
    case 0xC2:
      return true;
    default:
      return false;
  }
}

void AvrTarget::StartBusy(std::uint64_t endCycle, std::uint32_t micros) {
  busyUntil_ = endCycle + MicrosToCycles(micros);
}

void AvrTarget::ChipErase() {
  std::fill(flash_.begin(), flash_.end(), 0xFF);
  const bool eesave = (highFuse_ & (1u << part_.eesaveBit)) == 0;  // programmed = 0
  if (!eesave) {
    std::fill(eeprom_.begin(), eeprom_.end(), 0xFF);
  }
  lock_ = 0xFF;
}

void AvrTarget::Execute(std::uint64_t endCycle) {
  const std::string text = HexBytes(frame_);
  if (frameTooEarly_) {
    Refuse(text + " ignored: less than 20 ms after reset went low");
    return;
  }
  if (frameGarbled_) {
    Refuse(text + " garbled: " + garbleReason_);
    return;
  }
  if (frame_[0] == 0xAC && frame_[1] == 0x53) {
    enabled_ = true;
    return;
  }
  if (!enabled_) {
    Refuse(text + " ignored: programming not enabled");
    return;
  }
  if (ChangesChip() && BusyAt(frameStart_)) {
    Refuse(text + " refused: busy");
    return;
  }
  const std::uint8_t data = frame_[3];
  const std::uint32_t pageWords = part_.flashPageBytes / 2u;
  switch (frame_[0]) {
    case 0xAC:
      switch (frame_[1]) {
        case 0x80:
          ChipErase();
          StartBusy(endCycle, kChipEraseUs);
          return;
        case 0xA0:
          lowFuse_ = data;
          break;
        case 0xA8:
          highFuse_ = data;
          break;
        case 0xA4:
          extendedFuse_ = static_cast<std::uint8_t>(data | ~part_.extendedFuseBits);
          break;
        case 0xE0:
          lock_ &= static_cast<std::uint8_t>(data | 0xC0);  // lock bits can only be programmed
          break;
        default:
          Refuse(text + " unknown instruction");
          return;
      }
      StartBusy(endCycle, kFuseWriteUs);
      return;
    case 0x40:
    case 0x48:
      flashPage_[(frame_[2] & (pageWords - 1)) * 2 + (frame_[0] == 0x48 ? 1 : 0)] = data;
      return;
    case 0x4C: {
      const std::uint32_t start = (FlashWordAddress() & ~(pageWords - 1)) * 2;
      for (std::uint32_t i = 0; i < part_.flashPageBytes; ++i) {
        flash_[start + i] &= flashPage_[i];  // programming only clears bits
      }
      std::fill(flashPage_.begin(), flashPage_.end(), 0xFF);
      StartBusy(endCycle, kFlashPageWriteUs);
      return;
    }
    case 0x4D:
      if (part_.flashBytes <= 0x20000) {
        Refuse(text + " unknown instruction (no extended addressing on this part)");
        return;
      }
      extendedAddress_ = frame_[2];
      return;
    case 0xC0:
      eeprom_[(static_cast<std::uint32_t>(frame_[1]) << 8 | frame_[2]) & (part_.eepromBytes - 1)] = data;
      StartBusy(endCycle, kEepromWriteUs);
      return;
    case 0xC1: {
      const std::size_t index = frame_[2] & (part_.eepromPageBytes - 1);
      eepromPage_[index] = data;
      eepromLoaded_[index] = true;
      return;
    }
    case 0xC2: {
      const std::uint32_t start = (static_cast<std::uint32_t>(frame_[1]) << 8 | frame_[2]) &
                                  (part_.eepromBytes - 1) & ~(part_.eepromPageBytes - 1u);
      for (std::size_t i = 0; i < eepromPage_.size(); ++i) {
        if (eepromLoaded_[i]) {
          eeprom_[start + i] = eepromPage_[i];  // only the loaded bytes are written
        }
      }
      std::fill(eepromPage_.begin(), eepromPage_.end(), 0xFF);
      std::fill(eepromLoaded_.begin(), eepromLoaded_.end(), false);
      StartBusy(endCycle, kEepromWriteUs);
      return;
    }
    case 0x20:
    case 0x28:
    case 0xA0:
    case 0x30:
    case 0x38:
    case 0x50:
    case 0x58:
    case 0xF0:
      return;  // answered in NextMisoByte
    default:
      Refuse(text + " unknown instruction");
  }
}

bool AvrTarget::DumpMemories(const std::string& dir) const {
  std::ofstream flash(dir + "/flash.bin", std::ios::binary);
  flash.write(reinterpret_cast<const char*>(flash_.data()), static_cast<std::streamsize>(flash_.size()));
  std::ofstream eeprom(dir + "/eeprom.bin", std::ios::binary);
  eeprom.write(reinterpret_cast<const char*>(eeprom_.data()), static_cast<std::streamsize>(eeprom_.size()));
  std::ofstream fuses(dir + "/fuses.txt");
  char text[64];
  std::snprintf(text, sizeof text, "lfuse %02X\nhfuse %02X\nefuse %02X\nlock %02X\n", lowFuse_,
                highFuse_, extendedFuse_, lock_);
  fuses << text;
  std::ofstream sck(dir + "/sck.txt");
  sck << shortestSckPhase_ << '\n';
  std::ofstream log(dir + "/refusals.txt");
  for (const std::string& line : refusals_) {
    log << line << '\n';
  }
  return flash.good() && eeprom.good() && fuses.good() && sck.good() && log.good();
}

}  // namespace simuno
