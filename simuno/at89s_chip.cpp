#include "simuno/at89s_chip.h"

#include "simuno/part_table.h"

namespace simuno {
namespace {

// tSWC = 64 tCLCL + 400 us (AT89S52 datasheet, maximum), rounded up.
constexpr std::uint32_t kS5xByteWriteUs =
    static_cast<std::uint32_t>(64e6 / kTargetClockHz + 400.0) + 1;

// clang-format off
constexpr At89sChip kChips[] = {
    // AT89S51/S52: erase 500 ms; the page write time has no datasheet figure, assumed 4.5 ms.
    {.Name = "at89s51", .FlashSize = 4096, .AddressMask = 0x0FFF, .PageSize = 256, .PageHeaderBytes = 2,
     .Signature = {0x1E, 0x51, 0x06}, .SignatureAddressing = SignatureAddressing::IndexInByte2, .EnableEcho = true,
     .SpiMode = 0, .LockStyle = LockStyle::SequentialModes, .LockBits = 3, .EraseUs = 500000,
     .ByteWriteUs = kS5xByteWriteUs, .PageWriteUs = 4500},
    {.Name = "at89s52", .FlashSize = 8192, .AddressMask = 0x1FFF, .PageSize = 256, .PageHeaderBytes = 2,
     .Signature = {0x1E, 0x52, 0x06}, .SignatureAddressing = SignatureAddressing::IndexInByte2, .EnableEcho = true,
     .SpiMode = 0, .LockStyle = LockStyle::SequentialModes, .LockBits = 3, .EraseUs = 500000,
     .ByteWriteUs = kS5xByteWriteUs, .PageWriteUs = 4500},
    // AT89S8253: SPI mode 1, erase 9 ms, byte and page write 4.5 ms; no enable echo documented.
    {.Name = "at89s8253", .FlashSize = 12288, .AddressMask = 0x3FFF, .PageSize = 64, .PageHeaderBytes = 3,
     .Signature = {0x1E, 0x73, 0xFF}, .SignatureAddressing = SignatureAddressing::AddressInByte3, .EnableEcho = false,
     .SpiMode = 1, .LockStyle = LockStyle::ActiveLow, .LockBits = 3, .EraseUs = 9000, .ByteWriteUs = 4500,
     .PageWriteUs = 4500},
    // AT89S2051/S4051: no datasheet at hand. Assumed: SPI mode 0, no enable echo, erase as long
    // as the AT89S52's (500 ms), byte and page write 4.5 ms as the AT89S8253's.
    {.Name = "at89s2051", .FlashSize = 2048, .AddressMask = 0x07FF, .PageSize = 32, .PageHeaderBytes = 3,
     .Signature = {0x1E, 0x23, 0xFF}, .SignatureAddressing = SignatureAddressing::IndexInByte3, .EnableEcho = false,
     .SpiMode = 0, .LockStyle = LockStyle::ActiveLow, .LockBits = 2, .EraseUs = 500000, .ByteWriteUs = 4500,
     .PageWriteUs = 4500},
    {.Name = "at89s4051", .FlashSize = 4096, .AddressMask = 0x0FFF, .PageSize = 32, .PageHeaderBytes = 3,
     .Signature = {0x1E, 0x43, 0xFF}, .SignatureAddressing = SignatureAddressing::IndexInByte3, .EnableEcho = false,
     .SpiMode = 0, .LockStyle = LockStyle::ActiveLow, .LockBits = 2, .EraseUs = 500000, .ByteWriteUs = 4500,
     .PageWriteUs = 4500},
};
// clang-format on

}  // namespace

const At89sChip* FindAt89sChip(std::string_view name) { return FindByName(At89sChips(), name); }

std::span<const At89sChip> At89sChips() { return kChips; }

}  // namespace simuno
