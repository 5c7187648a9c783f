#include "simuno/at89s_chip.h"

namespace simuno {
namespace {

// tSWC = 64 tCLCL + 400 us (AT89S52 datasheet, maximum), rounded up.
constexpr std::uint32_t kS5xByteWriteUs = static_cast<std::uint32_t>(64e6 / kTargetClockHz + 400.0) + 1;

constexpr At89sChip kChips[] = {
    // AT89S51/S52: erase 500 ms; the page write time has no datasheet figure, assumed 4.5 ms.
    {"at89s51", 4096, 0x0FFF, 256, 2, {0x1E, 0x51, 0x06}, SignatureAddressing::IndexInByte2, true, 0,
     LockStyle::SequentialModes, 3, 500000, kS5xByteWriteUs, 4500},
    {"at89s52", 8192, 0x1FFF, 256, 2, {0x1E, 0x52, 0x06}, SignatureAddressing::IndexInByte2, true, 0,
     LockStyle::SequentialModes, 3, 500000, kS5xByteWriteUs, 4500},
    // AT89S8253: SPI mode 1, erase 9 ms, byte and page write 4.5 ms; no enable echo documented.
    {"at89s8253", 12288, 0x3FFF, 64, 3, {0x1E, 0x73, 0xFF}, SignatureAddressing::AddressInByte3, false, 1,
     LockStyle::ActiveLow, 3, 9000, 4500, 4500},
    // AT89S2051/S4051: no datasheet at hand. Assumed: SPI mode 0, no enable echo, erase as long
    // as the AT89S52's (500 ms), byte and page write 4.5 ms as the AT89S8253's.
    {"at89s2051", 2048, 0x07FF, 32, 3, {0x1E, 0x23, 0xFF}, SignatureAddressing::IndexInByte3, false, 0,
     LockStyle::ActiveLow, 2, 500000, 4500, 4500},
    {"at89s4051", 4096, 0x0FFF, 32, 3, {0x1E, 0x43, 0xFF}, SignatureAddressing::IndexInByte3, false, 0,
     LockStyle::ActiveLow, 2, 500000, 4500, 4500},
};

}  // namespace

const At89sChip* FindAt89sChip(std::string_view name) {
  for (const At89sChip& chip : kChips) {
    if (chip.name == name) {
      return &chip;
    }
  }
  return nullptr;
}

}  // namespace simuno
