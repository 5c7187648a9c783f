// The PIC12/PIC16 parts the bench can put in the socket: one set of programming rules per
// family (commands, cycle times, power-up order, erase behaviour) and one row per part.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace simuno {

// What a Begin Programming command does to the cells it writes.
enum class WriteEffect : std::uint8_t {
  Program,            // clears bits only: the cell has to be erased before
  EraseProgram,       // erases the cell, then programs it
  EraseProgramBlock,  // erases the whole latch block, then programs it
  EraseRow,           // erases only: a 32-word row of program memory or one data byte
};

// One of the Begin Programming commands (001000 and 011000).
struct PicCycle {
  bool Present = false;
  bool External = false;  // runs until End Programming; the times are then minimums
  WriteEffect Program =
      WriteEffect::Program;  // program memory (configuration words only ever lose bits)
  WriteEffect Data = WriteEffect::Program;
  std::uint32_t ProgramUs = 0;
  std::uint32_t DataUs = 0;
};

// The power-up order the family's programming document describes. VPP first is accepted on
// every family: the VDD-first documents only describe MCLR rising with VDD already on and
// forbid nothing else, and an autodetecting programmer cannot know the family beforehand.
// VDD first is refused where the document allows VPP first only.
enum class EntryOrder : std::uint8_t { VppFirst, VddFirst, Either };

// Which supply has to go first when the chip is switched off (Any: no rule).
enum class ExitOrder : std::uint8_t { Any, VddFirst, VppFirst };

// How Bulk Erase (001001, 001011) runs: at once, internally timed, or armed until the next
// Begin Programming command, which then runs the erase instead of a write.
enum class BulkErase : std::uint8_t { None, Immediate, OnNextBegin };

struct PicFamily {
  std::string_view Name;
  EntryOrder Entry;
  ExitOrder Exit;
  std::uint32_t VddToVppMaxUs;  // VDD first: MCLR has to reach VPP within this (0: no limit)
  std::uint32_t VppToVddMinNs;  // VPP first: VDD at least this long after VPP
  std::uint32_t EntryHoldNs;    // program mode entry to the first clock
  std::uint32_t CommandGapNs;   // last clock of a command to the next command or data phase
  PicCycle Begin08;
  PicCycle Begin18;
  std::uint8_t EndCode;          // End Programming: 0x0A, 0x17 or 0 (none)
  std::uint32_t EndDischargeNs;  // End Programming to the next command
  simuno::BulkErase BulkErase;
  std::uint32_t BulkEraseUs;       // duration (or minimum when the Begin that runs it is external)
  bool BulkErasesConfig;           // 001001 erases the configuration words wherever the PC is
  bool ProtectionBlocksBulkErase;  // 001001/001011 do nothing while CP/CPD is programmed
  bool HasSetupErase;              // 000001, 000111, 001000: erase that also clears code protection
  std::uint32_t ChipEraseUs;       // 011111 (0: no such command)
  std::uint32_t RowEraseUs;        // 010001 (0: no such command)
  bool BeginNeedsLoad;             // a Load command before every Begin Programming
  bool LoadConfigDiscardsData;     // Load Configuration only moves the PC
  bool ConfigFollowsProgram;       // Increment steps from 1FFF into 2000 (instead of wrapping to 0)
  bool UnimplementedConfigReadsOne;
  bool IntOscBlocksVddFirst;       // VDD first is refused with FOSC internal and MCLRE off
  std::uint16_t ConfigSpaceWords;  // implemented words from 2000
};

struct PicChip {
  std::string_view Name;  // lower case, as the front end lists it
  const PicFamily* Family;
  std::uint16_t DeviceId;  // with the revision bits zero; 0: the part has no ID word
  std::uint8_t Revision;   // revision bits of the modelled chip
  std::uint16_t ProgramWords;
  std::uint16_t EepromBytes;
  std::uint8_t Latches;         // write latches of program memory
  std::uint8_t ConfigWords;     // 1: 2007; 2: 2007 and 2008
  std::uint16_t ConfigMask[2];  // bits that exist in 2007 and 2008
  std::uint16_t CpMask;         // code protection bits of 2007 (programmed = 0 = protected)
  std::uint16_t CpdMask;        // data protection bit of 2007
  std::uint16_t CalibrationAddress =
      0;  // factory calibration word in configuration space (0: none)
  std::uint16_t CalibrationValue = 0;
  std::uint16_t Osccal = 0;   // factory RETLW in the last program word (0: none)
  std::uint16_t Bandgap = 0;  // factory bits 13:12 of 2007 (with osccal)
};

// The part named (lower case, e.g. "pic16f628a"), or nullptr.
const PicChip* FindPicChip(std::string_view name);

std::span<const PicChip> PicChips();

}  // namespace simuno
