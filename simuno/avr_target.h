// An AVR chip, one of the parts of avr_part.h, on the programmer shield, seen through its serial
// programming interface.
//
// Reset is active low. Programming Enable (AC 53 xx xx) is accepted from 20 ms after reset
// went low and echoes its second byte in the third; every other instruction is ignored until
// then. Each byte echoes the byte before it, reads answer in the fourth byte. While a page
// write, byte write, fuse write or erase runs the chip is busy: reads give FF, Poll RDY/BSY
// (F0) gives 1, and instructions that would change the chip are refused.
//
// The chip runs on the clock its fuses choose (avr_clock.h), latched when it leaves reset,
// and samples SCK with that clock: an SCK phase not longer than 2 CPU clocks (not longer than 3
// from 12 MHz on) is not seen at all, so its bit is lost and every later bit slips until the
// next reset; SPI modes other than 0 shift the bits by one. Without a clock the chip does not
// answer, nor once RSTDISBL (after a reset) or DWEN (from power-up) has taken its reset pin.
// SPIEN and the fuse bits that do not exist cannot be changed over ISP. The page buffers are
// cleared at every reset. Refused instructions and lost SCK phases are kept in a list that
// DumpMemories() writes out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "simuno/avr_board.h"
#include "simuno/avr_clock.h"
#include "simuno/avr_part.h"
#include "simuno/isp_core.h"
#include "simuno/target_model.h"

namespace simuno {

class AvrTarget : public TargetModel {
 public:
  explicit AvrTarget(const AvrPart& part, const AvrBoard& board = {});

  void ResetLine(bool high, std::uint64_t cycle) override;
  std::uint8_t NextMisoByte(std::uint64_t cycle) override;
  // A byte as whole, clocked with even phases of timing.ShortestHalfPeriod.
  void MosiByte(std::uint8_t value, const SpiByteTiming& timing) override;
  std::uint8_t ExchangeByte(std::uint8_t mosi, const SpiByteTiming& timing) override;
  bool TakesSckEdges() const override { return true; }
  void SckEdge(bool high, bool mosi, std::uint64_t cycle) override;
  bool MisoLevel() const override { return miso_; }
  void Xtal1Rise(std::uint64_t cycle) override;
  // MISO is the programming interface's output while the chip is held in reset and runs.
  bool DrivesMiso() const override { return inReset_ && clockRunning_; }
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
  // Shortest SCK high or low phase clocked while reset was low (0: none seen).
  std::uint64_t ShortestSckPhase() const { return shortestSckPhase_; }
  // The CPU clock at cycle, from the fuses latched at the last start-up and the clock pins;
  // 0 when the chip has no clock.
  double ClockHz(std::uint64_t cycle) const;

 private:
  bool PhaseSeen(std::uint64_t length, std::uint64_t cycle) const;
  void NoteLostPhase(bool high, std::uint64_t length, std::uint64_t cycle);
  void ChipRise(bool mosi, std::uint64_t cycle);
  void ChipFall(std::uint64_t cycle);
  void ReceiveByte(std::uint8_t value, std::uint64_t start, std::uint64_t end);
  void ClockEvenByte(std::uint8_t mosi, std::uint64_t start, std::uint64_t half, int mode,
                     std::uint8_t* miso);
  void UpdateClockRunning(std::uint64_t cycle);
  void ClearPageBuffers();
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
  const AvrBoard board_;
  std::vector<std::uint8_t> flash_;
  std::vector<std::uint8_t> eeprom_;
  std::uint8_t lowFuse_, highFuse_, extendedFuse_, lock_;
  // The fuses as the chip read them at its last start-up (leaving reset) and at power-up.
  std::uint8_t startLowFuse_, startHighFuse_, powerUpHighFuse_;
  EdgeFrequency xtal1_;

  std::vector<std::uint8_t> flashPage_;  // page buffer, FF where nothing was loaded
  std::vector<std::uint8_t> eepromPage_;
  std::vector<bool> eepromLoaded_;
  std::uint8_t extendedAddress_ = 0;

  bool inReset_ = false;  // reset pin low and still a reset pin
  bool clockRunning_ = true;
  std::uint64_t resetFellAt_ = 0;
  bool enabled_ = false;

  // SCK as the pins carry it, and as the chip has sampled it.
  bool sckPin_ = false;
  bool mosiAtRise_ = false;
  std::uint64_t sckPinSince_ = 0;
  bool chipSck_ = false;
  bool lostPhaseLogged_ = false;  // since the last reset edge
  bool modeMisfit_ = false;
  // The chip's shift registers.
  int bits_ = 0;
  std::uint8_t shiftIn_ = 0;
  std::uint64_t byteStart_ = 0;
  std::uint8_t shiftOut_ = 0xFF;
  bool loadOut_ = false;
  bool miso_ = true;

  InstructionFrame frame_;
  std::uint8_t lastByte_ = 0;
  bool frameTooEarly_ = false;

  std::uint64_t busyUntil_ = 0;
  std::uint64_t shortestSckPhase_ = 0;
  RefusalLog refusals_;
};

}  // namespace simuno
