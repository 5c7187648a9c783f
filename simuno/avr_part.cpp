/*
 * Holds one constant row per AVR part and finds rows by name; the rows have static storage, so
 * pointers and spans to them stay valid for the whole run.
 */
#include "simuno/avr_part.h"

#include "simuno/part_table.h"

namespace simuno {
namespace {

// Flash, EEPROM and page sizes must be powers of two, because AvrTarget masks addresses with the
// size minus one: 32768 flash bytes give the word mask 0x3FFF. A zero RstdisblMask or DwenMask
// makes its test for a disabled reset pin false whatever the fuse holds.
constexpr AvrPart kParts[] = {
    {.Name = "m328p",
     .Signature = {0x1E, 0x95, 0x0F},
     .FlashBytes = 32768,
     .FlashPageBytes = 128,
     .EepromBytes = 1024,
     .EepromPageBytes = 4,
     .LowFuse = 0x62,
     .HighFuse = 0xD9,
     .ExtendedFuse = 0xFF,
     .ExtendedFuseBits = 0x07,
     .EesaveBit = 3,
     .RstdisblMask = 0x80,
     .DwenMask = 0x40,
     .SpienMask = 0x20,
     .Cksel = &kMegaCksel,
     .Calibration = 0x9C},
    {.Name = "t85",
     .Signature = {0x1E, 0x93, 0x0B},
     .FlashBytes = 8192,
     .FlashPageBytes = 64,
     .EepromBytes = 512,
     .EepromPageBytes = 4,
     .LowFuse = 0x62,
     .HighFuse = 0xDF,
     .ExtendedFuse = 0xFF,
     .ExtendedFuseBits = 0x01,
     .EesaveBit = 6,
     .RstdisblMask = 0x80,
     .DwenMask = 0x40,
     .SpienMask = 0x20,
     .Cksel = &kTinyX5Cksel,
     .Calibration = 0x8A},
    {.Name = "m2560",
     .Signature = {0x1E, 0x98, 0x01},
     .FlashBytes = 262144,
     .FlashPageBytes = 256,
     .EepromBytes = 4096,
     .EepromPageBytes = 8,
     .LowFuse = 0x62,
     .HighFuse = 0x99,
     .ExtendedFuse = 0xFF,
     .ExtendedFuseBits = 0x07,
     .EesaveBit = 3,
     .RstdisblMask = 0x00,
     .DwenMask = 0x00,
     .SpienMask = 0x20,
     .Cksel = &kMegaCksel,
     .Calibration = 0xA3},
};

}  // namespace

const AvrPart* FindAvrPart(std::string_view name) { return FindByName(AvrParts(), name); }

std::span<const AvrPart> AvrParts() { return kParts; }

}  // namespace simuno
