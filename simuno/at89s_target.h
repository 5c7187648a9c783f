// An AT89S chip on the programmer shield, seen through its serial programming interface.
//
// The model follows the instruction set and the timing rules of the chip it is built for
// (at89s_chip.h): the reset line is active high, instructions are four bytes unless they are
// page streams, and while an erase or write is busy every instruction that would change the
// chip is refused. Refused and garbled instructions are kept in a list, written next to the
// memories by DumpMemories(), so a test can see why a write went missing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "simuno/at89s_chip.h"
#include "simuno/isp_core.h"
#include "simuno/target_model.h"

namespace simuno {

class At89sTarget : public TargetModel {
 public:
  explicit At89sTarget(const At89sChip& chip);

  void ResetLine(bool high, std::uint64_t cycle) override;
  std::uint8_t NextMisoByte(std::uint64_t cycle) override;
  void MosiByte(std::uint8_t value, const SpiByteTiming& timing) override;
  // In reset the programming interface drives MISO (P1.6); running, the port pin's weak
  // pull-up holds it high, as it holds the other quasi-bidirectional pins.
  bool DrivesMiso() const override { return resetHigh_; }
  std::optional<bool> ResetPull() const override { return false; }
  std::optional<bool> MisoPull() const override { return true; }
  // flash.bin (the whole flash), state.txt (lock byte as read back, reset level, how often
  // the chip left reset to run) and refusals.txt (one line per refused or garbled instruction).
  bool DumpMemories(const std::string& dir) const override;

  const At89sChip& Chip() const { return chip_; }
  const std::vector<std::uint8_t>& Flash() const { return flash_; }
  std::vector<std::uint8_t>& Flash() { return flash_; }
  bool ProgrammingEnabled() const { return enabled_; }
  int Restarts() const { return restarts_; }
  std::uint8_t LockReadBack() const;
  const std::vector<std::string>& Refusals() const { return refusals_.Lines(); }

 private:
  enum class Stream { None, PageWrite, PageRead };
  enum class Busy { None, Erase, Write };

  std::string TimingMisfit(const SpiByteTiming& timing) const;
  bool BusyAt(std::uint64_t cycle) const { return cycle < busyUntil_; }
  bool Locked() const { return lockBits_ != 0; }
  std::uint16_t FrameAddress() const;
  std::uint8_t ReadFlash(std::uint32_t address, std::uint64_t cycle) const;
  std::uint8_t SignatureByte() const;
  void StartStream(std::uint8_t opcode);
  void StreamByte(std::uint8_t value, const SpiByteTiming& timing);
  void Execute(std::uint64_t endCycle);
  void WriteLockBits(std::uint8_t operand);
  void StartBusy(Busy kind, std::uint64_t endCycle, std::uint32_t micros);
  void Refuse(const std::string& why);

  const At89sChip& chip_;
  std::vector<std::uint8_t> flash_;
  std::uint8_t lockBits_ = 0;  // bit i set: lock bit i+1 programmed

  bool resetHigh_ = false;
  int restarts_ = 0;
  std::uint64_t resetRoseAt_ = 0;
  bool enabled_ = false;

  InstructionFrame frame_;

  Stream stream_ = Stream::None;
  std::uint32_t streamBase_ = 0;
  std::uint32_t streamIndex_ = 0;
  std::vector<std::uint8_t> pageData_;
  std::string streamRefusal_;

  Busy busy_ = Busy::None;
  std::uint64_t busyUntil_ = 0;
  std::uint32_t pollAddress_ = 0;
  std::uint8_t pollValue_ = 0;

  RefusalLog refusals_;
};

}  // namespace simuno
