#include "simuno/at89s_target.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace simuno {
namespace {

constexpr double kUnoClockHz = 16e6;

std::uint64_t MicrosToCycles(std::uint32_t micros) {
  return static_cast<std::uint64_t>(micros) * static_cast<std::uint64_t>(kUnoClockHz / 1e6);
}

// Target clock periods expressed in (rounded up) Uno cycles.
std::uint64_t TargetClocksToCycles(double clocks) {
  return static_cast<std::uint64_t>(std::ceil(clocks * kUnoClockHz / kTargetClockHz));
}

std::string HexBytes(const std::array<std::uint8_t, 4>& bytes, int count) {
  std::string text;
  char buffer[4];
  for (int i = 0; i < count; ++i) {
    std::snprintf(buffer, sizeof buffer, i == 0 ? "%02X" : " %02X", bytes[static_cast<std::size_t>(i)]);
    text += buffer;
  }
  return text;
}

}  // namespace

At89sTarget::At89sTarget(const At89sChip& chip) : chip_(chip), flash_(chip.flashSize, 0xFF) {}

void At89sTarget::ResetLine(bool high, std::uint64_t cycle) {
  if (high == resetHigh_) {
    return;
  }
  resetHigh_ = high;
  if (high) {
    resetRoseAt_ = cycle;
  } else {
    ++restarts_;
  }
  // Either edge ends programming mode and loses any half-received instruction; an erase or
  // write already started runs on.
  enabled_ = false;
  framePos_ = 0;
  stream_ = Stream::None;
}

bool At89sTarget::TimingFits(const SpiByteTiming& timing, std::string& why) const {
  if (timing.spiMode >= 0 && timing.spiMode != chip_.spiMode) {
    why = "SPI mode " + std::to_string(timing.spiMode) + ", chip needs mode " + std::to_string(chip_.spiMode);
    return false;
  }
  // SCK high and low phases of at least 8 target clocks each.
  if (timing.shortestHalfPeriod != 0 && timing.shortestHalfPeriod < TargetClocksToCycles(8)) {
    why = "SCK phase of " + std::to_string(timing.shortestHalfPeriod) + " cycles is shorter than 8 tCLCL";
    return false;
  }
  // After reset goes high, SCK stays low for 64 target clocks before its first rising edge.
  if (timing.startCycle < resetRoseAt_ + TargetClocksToCycles(64)) {
    why = "SCK started less than 64 tCLCL after reset went high";
    return false;
  }
  return true;
}

void At89sTarget::Refuse(const std::string& why) {
  refusals_.push_back("cycle " + std::to_string(frameStart_) + ": " + why);
}

std::uint16_t At89sTarget::FrameAddress() const {
  return static_cast<std::uint16_t>(((frame_[1] << 8) | frame_[2]) & chip_.addressMask);
}

std::uint8_t At89sTarget::ReadFlash(std::uint32_t address, std::uint64_t cycle) const {
  if (BusyAt(cycle)) {
    // Reads during an erase give 00; during a write the written byte answers with its top bit
    // inverted (data polling). Other addresses read FF in this model.
    if (busy_ == Busy::Erase) {
      return 0x00;
    }
    return address == pollAddress_ ? static_cast<std::uint8_t>(pollValue_ ^ 0x80) : 0xFF;
  }
  return address < flash_.size() ? flash_[address] : 0xFF;
}

std::uint8_t At89sTarget::SignatureByte() const {
  unsigned index = 3;
  switch (chip_.signatureAddressing) {
    case SignatureAddressing::IndexInByte2:
      index = frame_[1] & 0x03;
      break;
    case SignatureAddressing::AddressInByte3: {
      const unsigned address = frame_[2] & 0x3F;
      index = address >= 0x30 ? address - 0x30 : 3;
      break;
    }
    case SignatureAddressing::IndexInByte3:
      index = frame_[2] & 0x03;
      break;
  }
  return index < 3 ? chip_.signature[index] : 0xFF;
}

std::uint8_t At89sTarget::LockReadBack() const {
  if (chip_.lockStyle == LockStyle::SequentialModes) {
    return static_cast<std::uint8_t>(lockBits_ << 2);
  }
  const std::uint8_t mask = static_cast<std::uint8_t>((1u << chip_.lockBits) - 1);
  return static_cast<std::uint8_t>(~lockBits_ & mask);
}

std::uint8_t At89sTarget::NextMisoByte(std::uint64_t cycle) {
  if (!resetHigh_) {
    return 0xFF;  // the chip runs and does not drive MISO; the line floats high
  }
  if (stream_ == Stream::PageRead) {
    return ReadFlash(streamBase_ + streamIndex_, cycle);
  }
  if (stream_ != Stream::None || framePos_ != 3 || frameGarbled_) {
    return 0x00;
  }
  switch (frame_[0]) {
    case 0xAC:
      return frame_[1] == 0x53 && chip_.enableEcho ? 0x69 : 0x00;
    case 0x20:
      return enabled_ ? ReadFlash(FrameAddress(), cycle) : 0x00;
    case 0x24:
      return enabled_ ? LockReadBack() : 0x00;
    case 0x28:
      return enabled_ ? SignatureByte() : 0x00;
    default:
      return 0x00;
  }
}

void At89sTarget::MosiByte(std::uint8_t value, const SpiByteTiming& timing) {
  if (!resetHigh_) {
    return;
  }
  std::string why;
  const bool fits = TimingFits(timing, why);
  if (stream_ != Stream::None) {
    if (!fits && streamRefusal_.empty()) {
      streamRefusal_ = "garbled page byte: " + why;
    }
    StreamByte(value, timing);
    return;
  }
  if (framePos_ == 0) {
    frameStart_ = timing.startCycle;
    frameGarbled_ = false;
  }
  if (!fits && !frameGarbled_) {
    frameGarbled_ = true;
    garbleReason_ = why;
  }
  frame_[static_cast<std::size_t>(framePos_++)] = value;
  const bool pageOp = frame_[0] == 0x30 || frame_[0] == 0x50;
  if (enabled_ && !frameGarbled_ && pageOp && framePos_ == chip_.pageHeaderBytes) {
    StartStream(frame_[0]);
    return;
  }
  if (framePos_ == 4) {
    Execute(timing.endCycle);
    framePos_ = 0;
  }
}

void At89sTarget::StartStream(std::uint8_t opcode) {
  std::uint32_t address = static_cast<std::uint32_t>(frame_[1]) << 8;
  if (chip_.pageHeaderBytes == 3) {
    address |= frame_[2];
  }
  address &= chip_.addressMask;
  streamBase_ = address & ~static_cast<std::uint32_t>(chip_.pageSize - 1);
  streamIndex_ = 0;
  streamRefusal_.clear();
  framePos_ = 0;
  if (opcode == 0x30) {
    stream_ = Stream::PageRead;
    return;
  }
  stream_ = Stream::PageWrite;
  pageData_.assign(chip_.pageSize, 0xFF);
  if (BusyAt(frameStart_)) {
    streamRefusal_ = "page write while busy";
  } else if (Locked()) {
    streamRefusal_ = "page write while locked";
  }
}

void At89sTarget::StreamByte(std::uint8_t value, const SpiByteTiming& timing) {
  if (stream_ == Stream::PageWrite) {
    pageData_[streamIndex_] = value;
  }
  if (++streamIndex_ < chip_.pageSize) {
    return;
  }
  const bool write = stream_ == Stream::PageWrite;
  stream_ = Stream::None;
  if (!write) {
    return;
  }
  char header[48];
  std::snprintf(header, sizeof header, "page write at %04X refused: ", streamBase_);
  if (!streamRefusal_.empty()) {
    Refuse(header + streamRefusal_);
    return;
  }
  for (std::uint32_t i = 0; i < chip_.pageSize; ++i) {
    if (streamBase_ + i < flash_.size()) {
      flash_[streamBase_ + i] &= pageData_[i];  // programming only clears bits
    }
  }
  StartBusy(Busy::Write, timing.endCycle, chip_.pageWriteUs);
  pollAddress_ = streamBase_ + chip_.pageSize - 1;
  pollValue_ = pageData_.back();
}

void At89sTarget::StartBusy(Busy kind, std::uint64_t endCycle, std::uint32_t micros) {
  busy_ = kind;
  busyUntil_ = endCycle + MicrosToCycles(micros);
}

void At89sTarget::WriteLockBits(std::uint8_t operand) {
  if (chip_.lockStyle == LockStyle::SequentialModes) {
    // E0 = mode 1 (nothing), E1 = LB1, E2 = LB2, E3 = LB3; each mode needs the one before.
    const unsigned bit = operand & 0x03;
    if (bit == 0) {
      return;
    }
    if (bit > 1 && !(lockBits_ & (1u << (bit - 2)))) {
      Refuse("lock bit LB" + std::to_string(bit) + " out of sequence");
      return;
    }
    lockBits_ |= static_cast<std::uint8_t>(1u << (bit - 1));
    return;
  }
  const std::uint8_t mask = static_cast<std::uint8_t>((1u << chip_.lockBits) - 1);
  lockBits_ |= static_cast<std::uint8_t>(~operand & mask);  // a 0 bit locks
}

void At89sTarget::Execute(std::uint64_t endCycle) {
  const std::string text = HexBytes(frame_, 4);
  if (frameGarbled_) {
    Refuse(text + " garbled: " + garbleReason_);
    return;
  }
  if (!enabled_) {
    if (frame_[0] == 0xAC && frame_[1] == 0x53) {
      enabled_ = true;
    } else {
      Refuse(text + " ignored: programming not enabled");
    }
    return;
  }
  const bool busy = BusyAt(frameStart_);
  const std::string busyText = text + " refused: busy with " + (busy_ == Busy::Erase ? "erase" : "write");
  switch (frame_[0]) {
    case 0xAC: {
      const std::uint8_t operand = frame_[1];
      if (operand == 0x53) {
        return;
      }
      if (busy) {
        Refuse(busyText);
        return;
      }
      if ((operand & 0xE0) == 0x80) {
        std::fill(flash_.begin(), flash_.end(), 0xFF);
        lockBits_ = 0;
        StartBusy(Busy::Erase, endCycle, chip_.eraseUs);
      } else if ((operand & 0xF8) == 0xE0) {
        WriteLockBits(operand);
        StartBusy(Busy::Write, endCycle, chip_.byteWriteUs);
      } else if ((operand & 0xF0) == 0x10 && chip_.lockStyle == LockStyle::ActiveLow) {
        // User fuses exist on these chips; the model accepts and ignores them.
      } else {
        Refuse(text + " unknown instruction");
      }
      return;
    }
    case 0x40: {
      if (busy) {
        Refuse(busyText);
        return;
      }
      if (Locked()) {
        Refuse(text + " refused: locked");
        return;
      }
      const std::uint16_t address = FrameAddress();
      if (address < flash_.size()) {
        flash_[address] &= frame_[3];
      }
      StartBusy(Busy::Write, endCycle, chip_.byteWriteUs);
      pollAddress_ = address;
      pollValue_ = frame_[3];
      return;
    }
    case 0x20:
    case 0x24:
    case 0x28:
      return;  // answered in NextMisoByte
    default:
      Refuse(text + " unknown instruction");
  }
}

bool At89sTarget::DumpMemories(const std::string& dir) const {
  std::ofstream flash(dir + "/flash.bin", std::ios::binary);
  flash.write(reinterpret_cast<const char*>(flash_.data()), static_cast<std::streamsize>(flash_.size()));
  std::ofstream state(dir + "/state.txt");
  char lock[8];
  std::snprintf(lock, sizeof lock, "%02X", LockReadBack());
  state << "lockbits " << lock << "\nreset " << (resetHigh_ ? "high" : "low") << "\nrestarts " << restarts_ << '\n';
  std::ofstream log(dir + "/refusals.txt");
  for (const std::string& line : refusals_) {
    log << line << '\n';
  }
  return flash.good() && state.good() && log.good();
}

}  // namespace simuno
