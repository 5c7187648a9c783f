#include "simuno/at89s_chip.h"

namespace simuno {
namespace {

// tSWC = 64 tCLCL + 400 us (AT89S52 datasheet, maximum), rounded up.
constexpr std::uint32_t kS5xByteWriteUs = static_cast<std::uint32_t>(64e6 / kTargetClockHz + 400.0) + 1;

constexpr At89sChip kChips[] = {
    // AT89S51/S52: erase 500 ms; the page write time has no datasheet figure, assumed 4.5 ms.
    {.name = "at89s51", .flashSize = 4096, .addressMask = 0x0FFF, .pageSize = 256, .pageHeaderBytes = 2,
     .signature = {0x1E, 0x51, 0x06}, .signatureAddressing = SignatureAddressing::IndexInByte2, .enableEcho = true,
     .spiMode = 0, .lockStyle = LockStyle::SequentialModes, .lockBits = 3, .eraseUs = 500000,
     .byteWriteUs = kS5xByteWriteUs, .pageWriteUs = 4500},
    {.name = "at89s52", .flashSize = 8192, .addressMask = 0x1FFF, .pageSize = 256, .pageHeaderBytes = 2,
     .signature = {0x1E, 0x52, 0x06}, .signatureAddressing = SignatureAddressing::IndexInByte2, .enableEcho = true,
     .spiMode = 0, .lockStyle = LockStyle::SequentialModes, .lockBits = 3, .eraseUs = 500000,
     .byteWriteUs = kS5xByteWriteUs, .pageWriteUs = 4500},
    // AT89S8253: SPI mode 1, erase 9 ms, byte and page write 4.5 ms; no enable echo documented.
    {.name = "at89s8253", .flashSize = 12288, .addressMask = 0x3FFF, .pageSize = 64, .pageHeaderBytes = 3,
     .signature = {0x1E, 0x73, 0xFF}, .signatureAddressing = SignatureAddressing::AddressInByte3, .enableEcho = false,
     .spiMode = 1, .lockStyle = LockStyle::ActiveLow, .lockBits = 3, .eraseUs = 9000, .byteWriteUs = 4500,
     .pageWriteUs = 4500},
    // AT89S2051/S4051: no datasheet at hand. Assumed: SPI mode 0, no enable echo, erase as long
    // as the AT89S52's (500 ms), byte and page write 4.5 ms as the AT89S8253's.
    {.name = "at89s2051", .flashSize = 2048, .addressMask = 0x07FF, .pageSize = 32, .pageHeaderBytes = 3,
     .signature = {0x1E, 0x23, 0xFF}, .signatureAddressing = SignatureAddressing::IndexInByte3, .enableEcho = false,
     .spiMode = 0, .lockStyle = LockStyle::ActiveLow, .lockBits = 2, .eraseUs = 500000, .byteWriteUs = 4500,
     .pageWriteUs = 4500},
    {.name = "at89s4051", .flashSize = 4096, .addressMask = 0x0FFF, .pageSize = 32, .pageHeaderBytes = 3,
     .signature = {0x1E, 0x43, 0xFF}, .signatureAddressing = SignatureAddressing::IndexInByte3, .enableEcho = false,
     .spiMode = 0, .lockStyle = LockStyle::ActiveLow, .lockBits = 2, .eraseUs = 500000, .byteWriteUs = 4500,
     .pageWriteUs = 4500},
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
