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
  bool present = false;
  bool external = false;  // runs until End Programming; the times are then minimums
  WriteEffect program = WriteEffect::Program;  // program memory (configuration words only ever lose bits)
  WriteEffect data = WriteEffect::Program;
  std::uint32_t programUs = 0;
  std::uint32_t dataUs = 0;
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
  std::string_view name;
  EntryOrder entry;
  ExitOrder exit;
  std::uint32_t vddToVppMaxUs;  // VDD first: MCLR has to reach VPP within this (0: no limit)
  std::uint32_t vppToVddMinNs;  // VPP first: VDD at least this long after VPP
  std::uint32_t entryHoldNs;    // program mode entry to the first clock
  std::uint32_t commandGapNs;   // last clock of a command to the next command or data phase
  PicCycle begin08;
  PicCycle begin18;
  std::uint8_t endCode;            // End Programming: 0x0A, 0x17 or 0 (none)
  std::uint32_t endDischargeNs;    // End Programming to the next command
  BulkErase bulkErase;
  std::uint32_t bulkEraseUs;       // duration (or minimum when the Begin that runs it is external)
  bool bulkErasesConfig;           // 001001 erases the configuration words wherever the PC is
  bool protectionBlocksBulkErase;  // 001001/001011 do nothing while CP/CPD is programmed
  bool hasSetupErase;              // 000001, 000111, 001000: erase that also clears code protection
  std::uint32_t chipEraseUs;       // 011111 (0: no such command)
  std::uint32_t rowEraseUs;        // 010001 (0: no such command)
  bool beginNeedsLoad;             // a Load command before every Begin Programming
  bool loadConfigDiscardsData;     // Load Configuration only moves the PC
  bool configFollowsProgram;       // Increment steps from 1FFF into 2000 (instead of wrapping to 0)
  bool unimplementedConfigReadsOne;
  bool intOscBlocksVddFirst;       // VDD first is refused with FOSC internal and MCLRE off
  std::uint16_t configSpaceWords;  // implemented words from 2000
};

struct PicChip {
  std::string_view name;  // lower case, as the front end lists it
  const PicFamily* family;
  std::uint16_t deviceId;  // with the revision bits zero; 0: the part has no ID word
  std::uint8_t revision;   // revision bits of the modelled chip
  std::uint16_t programWords;
  std::uint16_t eepromBytes;
  std::uint8_t latches;      // write latches of program memory
  std::uint8_t configWords;  // 1: 2007; 2: 2007 and 2008
  std::uint16_t configMask[2];  // bits that exist in 2007 and 2008
  std::uint16_t cpMask;         // code protection bits of 2007 (programmed = 0 = protected)
  std::uint16_t cpdMask;        // data protection bit of 2007
  std::uint16_t calibrationAddress;  // factory calibration word in configuration space (0: none)
  std::uint16_t calibrationValue;
  std::uint16_t osccal;   // factory RETLW in the last program word (0: none)
  std::uint16_t bandgap;  // factory bits 13:12 of 2007 (with osccal)
};

// The part named (lower case, e.g. "pic16f628a"), or nullptr.
const PicChip* FindPicChip(std::string_view name);

std::span<const PicChip> PicChips();

}  // namespace simuno
