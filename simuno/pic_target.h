// A PIC12/PIC16 chip seen through its pins: VDD, MCLR, ICSPCLK and ICSPDAT.
//
// The model follows its family's programming rules (pic_chip.h): program mode only when MCLR
// reaches VPP and VDD comes up in an order the family allows; 6-bit commands and 16-clock data
// words (start bit, 14 data bits, stop bit), least significant bit first, latched on the falling
// clock edge; reads driven from the second to the sixteenth rising edge. A command that the
// family lacks, that arrives while an erase or write is running, or whose timing breaks the
// rules (command gaps, data setup and hold, hold after entry) is refused: it has no effect and
// a line goes into the refusal log. So do power-up orders the family does not allow, both ends
// driving ICSPDAT at once, and erases or writes cut short.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "simuno/isp_core.h"
#include "simuno/pic_chip.h"

namespace simuno {

// What the Uno does with its end of ICSPDAT.
enum class DataDrive : std::uint8_t { Low, High, PullUp, Float };

// The level on ICSPDAT: a driving output wins, then the pull-up; a line nobody drives keeps
// its last level (the pin's capacitance).
bool DataLineLevel(DataDrive uno, std::optional<bool> chip, bool held);

class PicTarget {
 public:
  explicit PicTarget(const PicChip& chip);

  // Pin changes, each with the Uno cycle (16 MHz) it happened in; cycles never go back.
  void SetVdd(bool on, std::uint64_t cycle);
  void SetMclrAtVpp(bool atVpp, std::uint64_t cycle);
  void SetClock(bool high, std::uint64_t cycle);
  void SetUnoData(DataDrive drive, std::uint64_t cycle);
  // Lets time pass: an erase or write whose time is up takes effect.
  void AdvanceTo(std::uint64_t cycle);

  bool DataLevel() const { return DataLineLevel(unoData_, chipData_, heldData_); }
  std::optional<bool> ChipDrivesData() const { return chipData_; }
  bool VddOn() const { return vdd_; }
  bool MclrAtVpp() const { return vpp_; }
  bool InProgramMode() const { return mode_ == Mode::Program; }
  bool Busy() const { return busy_.has_value(); }
  int ProgramModeEntries() const { return entries_; }

  const PicChip& Chip() const { return chip_; }
  std::vector<std::uint16_t>& Program() { return program_; }
  const std::vector<std::uint16_t>& Program() const { return program_; }
  std::vector<std::uint8_t>& Eeprom() { return eeprom_; }
  const std::vector<std::uint8_t>& Eeprom() const { return eeprom_; }
  // Configuration space from 2000 as stored (configuration words with their missing bits
  // as they read back).
  std::uint16_t ConfigSpaceWord(std::uint16_t address) const;
  void SetConfigSpaceWord(std::uint16_t address, std::uint16_t value);
  bool CodeProtected() const;
  bool DataProtected() const;
  const std::vector<std::string>& Refusals() const { return refusals_.Lines(); }

  // program.bin (two bytes per word, low byte first), eeprom.bin, config.txt ("2007 3FFF"
  // per line), memory.hex (Intel HEX laid out as PIC hex files are: word address times two,
  // configuration at 4000, EEPROM at 4200), state.txt and refusals.txt.
  bool DumpMemories(const std::string& dir) const;

 private:
  enum class Mode : std::uint8_t { Off, Reset, Program, Refused };
  enum class Phase : std::uint8_t { Command, LoadIn, ReadOut };
  enum class Op : std::uint8_t {
    LoadConfig,
    LoadProgram,
    LoadData,
    ReadProgram,
    ReadData,
    Increment,
    Begin08,
    Begin18,
    End,
    BulkEraseProgram,
    BulkEraseData,
    ChipErase,
    RowErase,
    Setup1,
    Setup2,
    Unknown
  };
  enum class LastLoad : std::uint8_t { None, Program, Data };
  enum class Armed : std::uint8_t { None, Program, Data };

  struct BusyCycle {
    std::uint64_t Start;
    std::uint64_t End;  // internally timed: when it finishes; external: earliest End Programming
    bool External;
    bool Discharge;  // only the pause after End Programming
    std::string What;
    std::function<void()> Commit;
  };

  static const char* OpName(Op op);
  Op Decode(std::uint8_t code) const;
  void Refuse(std::uint64_t cycle, const std::string& why);
  void PowerChanged(std::uint64_t cycle, bool vddChanged);
  void EnterProgramMode(std::uint64_t cycle);
  void LeaveProgramMode(std::uint64_t cycle, const char* how);
  void ClockRise(std::uint64_t cycle);
  void ClockFall(std::uint64_t cycle);
  void DataMaybeChanged(bool before, std::uint64_t cycle, bool byUno);
  void CheckContention(std::uint64_t cycle);
  void StartPhase(Phase phase);
  void CommandDone(std::uint64_t cycle);
  void DataPhaseDone(std::uint64_t cycle);
  void Execute(Op op, std::uint64_t cycle);
  void Begin(Op op, std::uint64_t cycle);
  void EndProgramming(std::uint64_t cycle);
  void StartBusy(std::uint64_t cycle, std::uint64_t cycles, bool external, bool discharge,
                 std::string what, std::function<void()> commit);
  void BulkErase(Armed which, std::uint16_t pc);
  void EraseEverything();
  std::uint16_t ReadProgramAt(std::uint16_t pc) const;
  std::uint16_t ReadDataAt(std::uint16_t pc) const;
  std::uint16_t ReadConfigAt(std::uint16_t pc) const;
  void ProgramConfigCell(std::uint16_t pc, std::uint16_t value);
  // The stored cell of a configuration space address (2000 and up).
  std::uint16_t& ConfigCell(std::uint16_t address);
  std::uint16_t ConfigCell(std::uint16_t address) const;
  std::size_t LatchSlot() const;
  void ResetLatches();
  std::uint64_t NsToCycles(std::uint32_t ns) const;

  const PicChip& chip_;
  const PicFamily& family_;
  std::vector<std::uint16_t> program_;
  std::vector<std::uint8_t> eeprom_;
  std::vector<std::uint16_t> config_;  // configuration space from 2000

  // Pins: supplies in pic_target_supplies.cpp, ICSPCLK and ICSPDAT in pic_target_serial.cpp.
  bool vdd_ = false;
  bool vpp_ = false;
  bool clock_ = false;
  DataDrive unoData_ = DataDrive::Float;
  std::optional<bool> chipData_;
  bool heldData_ = false;
  std::uint64_t vddRoseAt_ = 0, vppRoseAt_ = 0, vddFellAt_ = 0, vppFellAt_ = 0;
  std::uint64_t clockChangedAt_ = 0, dataChangedAt_ = 0;
  bool sessionEndedByVpp_ = false, sessionEndedByVdd_ = false;

  Mode mode_ = Mode::Off;
  bool idleClockLogged_ = false;
  int entries_ = 0;

  // Framing of commands and data words (pic_target_serial.cpp).
  Phase phase_ = Phase::Command;
  int rises_ = 0;
  int falls_ = 0;
  std::uint32_t shift_ = 0;
  std::uint64_t phaseEndedAt_ = 0;
  std::uint64_t lastLatchAt_ = 0;
  bool latchValid_ = false;
  bool firstCommand_ = true;
  std::string garbled_;      // why the current frame has no effect
  std::string busyAtStart_;  // the frame's first clock came while the chip was busy
  bool contentionLogged_ = false;
  Op dataOp_ = Op::Unknown;
  bool dataPhaseActs_ = false;
  std::uint16_t readValue_ = 0;

  // What the commands work on (pic_target_commands.cpp).
  std::uint16_t pc_ = 0;
  std::vector<std::uint16_t> latches_;
  std::uint8_t dataLatch_ = 0xFF;
  LastLoad lastLoad_ = LastLoad::None;
  bool loadedSinceBegin_ = false;
  Armed armedErase_ = Armed::None;
  int setupStep_ = 0;  // 1 after 000001, 2 after 000001 000111
  std::optional<BusyCycle> busy_;

  RefusalLog refusals_;
};

}  // namespace simuno
