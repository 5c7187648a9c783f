// The check before a fuse or lock write: which bits change and what that does to the chip on
// this shield; bits ISP cannot change are refused, unused and reserved bits written as 1.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/core/avr_fuse_table.h"
#include "frontend/core/fuse_meaning.h"

namespace qf {

// Ordered: a write needs the confirmation of its highest level.
enum class GuardLevel {
  Plain,     // Write (never Enter alone)
  Danger,    // said plainly, then as Plain
  TypeName,  // ISP gone for good: the user types the device name
  Refused,   // nothing runs
};

struct FuseWriteCheck {
  GuardLevel Level = GuardLevel::Plain;
  std::string Refusal;               // why nothing runs, for Refused
  FuseValues Values;                 // what is written: unused and reserved bits as 1
  std::vector<std::string> Notes;    // values changed on the way ("efuse 05 is written FD...")
  std::vector<std::string> Changes;  // each bit that changes, by name and meaning
  std::vector<std::string> Dangers;  // the changes into a dangerous class, said plainly
};

// wanted: the bytes to write; reference: what the chip holds as far as we know (the values last
// read, else the factory values), for every byte the part has.
FuseWriteCheck CheckFuseWrite(const AvrFuseRow& row, const std::string& deviceName,
                              const FuseValues& wanted, const FuseValues& reference);

// The part's factory values, for every byte it has.
FuseValues FactoryValues(const AvrFuseRow& row);

// The warning before the write: device, each byte and its new value, the changes against the
// reference (fromChip: last read; else the factory values), dangers first.
std::string FuseWarningText(const std::string& deviceName, const AvrFuseRow& row,
                            const FuseWriteCheck& check, const FuseValues& reference,
                            bool fromChip);

// After a write: the bytes read back that differ from what was written, by bit ("hfuse reads
// back DA, not FA: SPIEN is programmed"); empty when all match. A byte not read back is a mismatch,
// unless ISP cannot read it.
std::vector<std::string> ReadBackMismatches(const AvrFuseRow& row, const FuseValues& written,
                                            const FuseValues& readBack);

}  // namespace qf
