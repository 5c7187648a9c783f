/*
 * Simulates the serial programming interface of an AT89S chip one SPI byte at a time. For each
 * exchange NextMisoByte has to be asked before MosiByte takes the incoming byte, because the
 * answer depends on the bytes received so far. MosiByte gathers instructions in frame_ and hands
 * complete ones to Execute, while a page header switches to a stream that StreamByte consumes.
 * Erases and writes change the memory at once and then mark the chip busy, which later reads and
 * writes see through BusyAt. Instructions the model does not carry out are recorded as refusals.
 */
#include "simuno/at89s_target.h"

#include <algorithm>
#include <cstdio>

#include "simuno/isp_opcodes.h"

namespace simuno {
namespace {

using namespace at89s_isp;

// Target clock periods expressed in (rounded up) Uno cycles.
std::uint64_t TargetClocks(double clocks) { return TargetClocksToCycles(clocks, kTargetClockHz); }

}  // namespace

At89sTarget::At89sTarget(const At89sChip& chip) : chip_(chip), flash_(chip.FlashSize, 0xFF) {}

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
  frame_.Clear();
  stream_ = Stream::None;
}

// The chip's SPI mode, SCK phases of at least 8 target clocks each, and SCK low for 64 target
// clocks after reset goes high before its first rising edge.
std::string At89sTarget::TimingMisfit(const SpiByteTiming& timing) const {
  std::string misfit = SpiModeMisfit(timing, chip_.SpiMode);
  if (misfit.empty()) {
    misfit = SckPhaseMisfit(timing, kTargetClockHz, 8, PhaseRule::AtLeast);
  }
  // At 12 MHz the 64 clocks last about 5.3 us. Only the first misfit found is reported, so this
  // one shows up when mode and phases are right.
  if (misfit.empty() && timing.StartCycle < resetRoseAt_ + TargetClocks(64)) {
    misfit = "SCK started less than 64 tCLCL after reset went high";
  }
  return misfit;
}

void At89sTarget::Refuse(const std::string& why) { refusals_.Add(frame_.Start(), why); }

std::uint16_t At89sTarget::FrameAddress() const {
  // Address bits the chip lacks are dropped, so bytes 12 34 under the mask 0FFF address 0234.
  return static_cast<std::uint16_t>(((frame_[1] << 8) | frame_[2]) & chip_.AddressMask);
}

std::uint8_t At89sTarget::ReadFlash(std::uint32_t address, std::uint64_t cycle) const {
  if (BusyAt(cycle)) {
    // Reads during an erase give 00; during a write the written byte answers with its top bit
    // inverted (data polling). Other addresses read FF in this model.
    if (busy_ == Busy::Erase) {
      return 0x00;
    }
    // After writing 5A the polled address reads DA until the write time is over, then the real
    // content.
    return address == pollAddress_ ? static_cast<std::uint8_t>(pollValue_ ^ 0x80) : 0xFF;
  }
  // The mask can reach past the flash: the AT89S8253 takes addresses up to 3FFF but has 3000h
  // bytes, and the rest reads FF.
  return address < flash_.size() ? flash_[address] : 0xFF;
}

std::uint8_t At89sTarget::SignatureByte() const {
  // 3 stands for no such byte and ends up as FF. On the AT89S8253 address 31h gives index 1.
  unsigned index = 3;
  switch (chip_.SignatureAddressing) {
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
  return index < 3 ? chip_.Signature[index] : 0xFF;
}

std::uint8_t At89sTarget::LockReadBack() const {
  if (chip_.LockStyle == LockStyle::SequentialModes) {
    // With LB1 and LB2 set, lockBits_ is 3 and reads back as 0C.
    return static_cast<std::uint8_t>(lockBits_ << 2);
  }
  const std::uint8_t mask = static_cast<std::uint8_t>((1u << chip_.LockBits) - 1);
  // Inside the model a set bit means locked, so this style is inverted: three bits with only LB1
  // set read 06, and none set read 07.
  return static_cast<std::uint8_t>(~lockBits_ & mask);
}

std::uint8_t At89sTarget::NextMisoByte(std::uint64_t cycle) {
  if (!resetHigh_) {
    return 0xFF;  // the chip runs and does not drive MISO; the line floats high
  }
  if (stream_ == Stream::PageRead) {
    return ReadFlash(streamBase_ + streamIndex_, cycle);
  }
  // Three bytes received means the fourth is being exchanged now, the one that carries the answer
  // of an ordinary instruction.
  if (stream_ != Stream::None || frame_.Count() != 3 || frame_.Garbled()) {
    return 0x00;
  }
  switch (frame_[0]) {
    case kWriteGroup:
      return frame_[1] == kProgrammingEnable && chip_.EnableEcho ? kEnableEcho : 0x00;
    case kReadByte:
      return enabled_ ? ReadFlash(FrameAddress(), cycle) : 0x00;
    case kReadLockBits:
      return enabled_ ? LockReadBack() : 0x00;
    case kReadSignature:
      return enabled_ ? SignatureByte() : 0x00;
    default:
      return 0x00;
  }
}

void At89sTarget::MosiByte(std::uint8_t value, const SpiByteTiming& timing) {
  if (!resetHigh_) {
    return;
  }
  const std::string misfit = TimingMisfit(timing);
  if (stream_ != Stream::None) {
    // The first misfit is kept, but the byte still counts towards the page; dropping it would
    // shift the end of the stream into the next instruction.
    if (!misfit.empty() && streamRefusal_.empty()) {
      streamRefusal_ = "garbled page byte: " + misfit;
    }
    StreamByte(value, timing);
    return;
  }
  frame_.Add(value, timing, misfit);
  const bool pageOp = frame_[0] == kReadPage || frame_[0] == kWritePage;
  // A page header is shorter than an ordinary instruction, so it has to be caught before the frame
  // fills up. If it is garbled or comes before programming is enabled, it stays in the frame and
  // Execute refuses it.
  if (enabled_ && !frame_.Garbled() && pageOp && frame_.Count() == chip_.PageHeaderBytes) {
    StartStream(frame_[0]);
    return;
  }
  if (frame_.Complete()) {
    Execute(timing.EndCycle);
    frame_.Clear();
  }
}

void At89sTarget::StartStream(std::uint8_t opcode) {
  std::uint32_t address = static_cast<std::uint32_t>(frame_[1]) << 8;
  if (chip_.PageHeaderBytes == 3) {
    address |= frame_[2];
  }
  address &= chip_.AddressMask;
  // Rounds down to the start of the page, which relies on a power of two as page size: 1234 with
  // pages of 64 bytes gives 1200.
  streamBase_ = address & ~static_cast<std::uint32_t>(chip_.PageSize - 1);
  streamIndex_ = 0;
  streamRefusal_.clear();
  frame_.Clear();
  if (opcode == kReadPage) {
    stream_ = Stream::PageRead;
    return;
  }
  stream_ = Stream::PageWrite;
  // A refused page write still opens the stream, so that its data bytes are swallowed and not
  // decoded as instructions; StreamByte reports the refusal after the last one.
  pageData_.assign(chip_.PageSize, 0xFF);
  if (BusyAt(frame_.Start())) {
    streamRefusal_ = "page write while busy";
  } else if (Locked()) {
    streamRefusal_ = "page write while locked";
  }
}

void At89sTarget::StreamByte(std::uint8_t value, const SpiByteTiming& timing) {
  if (stream_ == Stream::PageWrite) {
    pageData_[streamIndex_] = value;
  }
  if (++streamIndex_ < chip_.PageSize) {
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
  for (std::uint32_t i = 0; i < chip_.PageSize; ++i) {
    if (streamBase_ + i < flash_.size()) {
      flash_[streamBase_ + i] &= pageData_[i];  // programming only clears bits
    }
  }
  StartBusy(Busy::Write, timing.EndCycle, chip_.PageWriteUs);
  // Data polling after a page write works on the last byte of the page.
  pollAddress_ = streamBase_ + chip_.PageSize - 1;
  pollValue_ = pageData_.back();
}

void At89sTarget::StartBusy(Busy kind, std::uint64_t endCycle, std::uint32_t micros) {
  busy_ = kind;
  // Replaces the end of an earlier busy time, so callers turn down writes and erases while one is
  // running.
  busyUntil_ = endCycle + MicrosToCycles(micros);
}

void At89sTarget::WriteLockBits(std::uint8_t operand) {
  if (chip_.LockStyle == LockStyle::SequentialModes) {
    // E0 = mode 1 (nothing), E1 = LB1, E2 = LB2, E3 = LB3; each mode needs the one before.
    const unsigned bit = operand & 0x03;
    if (bit == 0) {
      return;
    }
    // E2 needs LB1, bit 0 of lockBits_, and then sets bit 1.
    if (bit > 1 && !(lockBits_ & (1u << (bit - 2)))) {
      Refuse("lock bit LB" + std::to_string(bit) + " out of sequence");
      return;
    }
    lockBits_ |= static_cast<std::uint8_t>(1u << (bit - 1));
    return;
  }
  const std::uint8_t mask = static_cast<std::uint8_t>((1u << chip_.LockBits) - 1);
  // E6 on a chip with three lock bits sets only LB1. Bits already set stay set, since only a chip
  // erase clears them.
  lockBits_ |= static_cast<std::uint8_t>(~operand & mask);  // a 0 bit locks
}

void At89sTarget::Execute(std::uint64_t endCycle) {
  const std::string text = frame_.Text();
  if (frame_.Garbled()) {
    Refuse(text + " garbled: " + frame_.Misfit());
    return;
  }
  // Until programming enable arrives, every other instruction is refused; a change of the reset
  // line brings this state back.
  if (!enabled_) {
    if (frame_[0] == kWriteGroup && frame_[1] == kProgrammingEnable) {
      enabled_ = true;
    } else {
      Refuse(text + " ignored: programming not enabled");
    }
    return;
  }
  // Busy is judged at the first byte of the instruction, so one that starts too early is refused
  // even if the chip becomes ready before its end.
  const bool busy = BusyAt(frame_.Start());
  const std::string busyText =
      text + " refused: busy with " + (busy_ == Busy::Erase ? "erase" : "write");
  switch (frame_[0]) {
    case kWriteGroup: {
      const std::uint8_t operand = frame_[1];
      if (operand == kProgrammingEnable) {
        return;
      }
      if (busy) {
        Refuse(busyText);
        return;
      }
      // Locked() is not asked here, as the erase is what unlocks a chip.
      if ((operand & kChipEraseMask) == kChipErase) {
        std::fill(flash_.begin(), flash_.end(), 0xFF);
        lockBits_ = 0;
        StartBusy(Busy::Erase, endCycle, chip_.EraseUs);
      } else if ((operand & kWriteLockBitsMask) == kWriteLockBits) {
        WriteLockBits(operand);
        StartBusy(Busy::Write, endCycle, chip_.ByteWriteUs);
      } else if ((operand & kWriteUserFusesMask) == kWriteUserFuses &&
                 chip_.LockStyle == LockStyle::ActiveLow) {
        // User fuses exist on these chips; the model accepts and ignores them.
      } else {
        Refuse(text + " unknown instruction");
      }
      return;
    }
    case kWriteByte: {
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
      // An address past the flash changes nothing but still takes the write time.
      StartBusy(Busy::Write, endCycle, chip_.ByteWriteUs);
      pollAddress_ = address;
      pollValue_ = frame_[3];
      return;
    }
    case kReadByte:
    case kReadLockBits:
    case kReadSignature:
      return;  // answered in NextMisoByte
    default:
      Refuse(text + " unknown instruction");
  }
}

bool At89sTarget::DumpMemories(const std::string& dir) const {
  char state[64];
  std::snprintf(state, sizeof state, "lockbits %02X\nreset %s\nrestarts %d\n", LockReadBack(),
                resetHigh_ ? "high" : "low", restarts_);
  const bool flash = WriteBinaryFile(dir + "/flash.bin", flash_);
  const bool stateText = WriteTextFile(dir + "/state.txt", state);
  // The first two files are both attempted whatever happens to the other; the refusals are written
  // only if both succeeded.
  return flash && stateText && refusals_.Write(dir);
}

}  // namespace simuno
