// An AVR chip (ATmega328P, ATtiny85, ATmega2560) on the programmer shield, seen through its
// serial programming interface.
//
// Reset is active low. Programming Enable (AC 53 xx xx) is accepted from 20 ms after reset
// went low and echoes its second byte in the third; every other instruction is ignored until
// then. Each byte echoes the byte before it, reads answer in the fourth byte. While a page
// write, byte write, fuse write or erase runs the chip is busy: reads give FF, Poll RDY/BSY
// (F0) gives 1, and instructions that would change the chip are refused. An instruction
// clocked faster than the target's clock allows (SCK phases not longer than 2 target clocks,
// shorter than 3 at 12 MHz and more) or in another SPI mode than 0 is garbled and has no effect.
// Refused and garbled instructions are kept in a list that DumpMemories() writes out.
#pragma once

#include <array>
#include <optional>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "simuno/isp_core.h"
#include "simuno/target_model.h"

namespace simuno {

struct AvrPart {
  std::string_view Name;
  std::array<std::uint8_t, 3> Signature;
  std::uint32_t FlashBytes;
  std::uint16_t FlashPageBytes;
  std::uint16_t EepromBytes;
  std::uint8_t EepromPageBytes;
  std::uint8_t LowFuse, HighFuse, ExtendedFuse;  // factory values
  std::uint8_t ExtendedFuseBits;  // bits of the extended fuse that exist; the rest read as 1
  std::uint8_t EesaveBit;         // bit of the high fuse that keeps EEPROM over a chip erase
  std::uint8_t SlowOscillatorCksel;  // CKSEL value of the 128 kHz oscillator
  std::uint8_t Calibration;          // what Read Calibration Byte returns
};

// m328p, t85 or m2560 (avrdude's part names), or nullptr.
const AvrPart* FindAvrPart(std::string_view name);

class AvrTarget : public TargetModel {
 public:
  explicit AvrTarget(const AvrPart& part);

  void ResetLine(bool high, std::uint64_t cycle) override;
  std::uint8_t NextMisoByte(std::uint64_t cycle) override;
  void MosiByte(std::uint8_t value, const SpiByteTiming& timing) override;
  // MISO is the programming interface's output while reset is held low.
  bool DrivesMiso() const override { return resetLow_; }
  std::optional<bool> ResetPull() const override { return true; }
  // flash.bin, eeprom.bin, fuses.txt ("lfuse 62" ... "lock FF", one per line), sck.txt (the
  // shortest SCK phase seen in programming mode, in Uno cycles) and refusals.txt.
  bool DumpMemories(const std::string& dir) const override;

  const AvrPart& Part() const { return part_; }
  std::vector<std::uint8_t>& Flash() { return flash_; }
  const std::vector<std::uint8_t>& Flash() const { return flash_; }
  std::vector<std::uint8_t>& Eeprom() { return eeprom_; }
  const std::vector<std::uint8_t>& Eeprom() const { return eeprom_; }
  std::uint8_t LowFuse() const { return lowFuse_; }
  std::uint8_t HighFuse() const { return highFuse_; }
  std::uint8_t ExtendedFuse() const { return extendedFuse_; }
  std::uint8_t LockByte() const { return lock_; }
  bool ProgrammingEnabled() const { return enabled_; }
  const std::vector<std::string>& Refusals() const { return refusals_.Lines(); }
  // Shortest SCK high or low phase of any byte clocked while reset was low (0: none seen).
  std::uint64_t ShortestSckPhase() const { return shortestSckPhase_; }
  // The target's clock, from the low fuse as it was when reset last went low.
  double ClockHz() const { return clockHz_; }

 private:
  std::string TimingMisfit(const SpiByteTiming& timing) const;
  bool TooSoonAfterReset(std::uint64_t cycle) const;
  bool BusyAt(std::uint64_t cycle) const { return cycle < busyUntil_; }
  std::uint8_t ReadByte() const;
  std::uint32_t FlashWordAddress() const;
  std::uint32_t EepromAddress() const;
  void Execute(std::uint64_t endCycle);
  void ExecuteWriteGroup(std::uint64_t endCycle);
  void ExecuteFlash(std::uint64_t endCycle);
  void ExecuteEeprom(std::uint64_t endCycle);
  bool RefusedWhileBusy();
  void StartBusy(std::uint64_t endCycle, std::uint32_t micros);
  void ChipErase();
  // Logs the frame in hand with why it had no effect.
  void Refuse(const std::string& why);

  const AvrPart& part_;
  std::vector<std::uint8_t> flash_;
  std::vector<std::uint8_t> eeprom_;
  std::uint8_t lowFuse_, highFuse_, extendedFuse_, lock_ = 0xFF;

  std::vector<std::uint8_t> flashPage_;   // page buffer, FF where nothing was loaded
  std::vector<std::uint8_t> eepromPage_;
  std::vector<bool> eepromLoaded_;
  std::uint8_t extendedAddress_ = 0;

  bool resetLow_ = false;
  std::uint64_t resetFellAt_ = 0;
  double clockHz_ = 1e6;
  bool enabled_ = false;

  InstructionFrame frame_;
  std::uint8_t lastByte_ = 0;
  bool frameTooEarly_ = false;

  std::uint64_t busyUntil_ = 0;
  std::uint64_t shortestSckPhase_ = 0;
  RefusalLog refusals_;
};

}  // namespace simuno
