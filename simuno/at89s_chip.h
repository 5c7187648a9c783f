// What tells the AT89S chips apart on their serial programming interface: one row per chip in
// at89s_chip.cpp, which the bench's registry walks.
//
// Figures marked "assumed" in at89s_chip.cpp were not found in a datasheet; the README of
// this folder lists them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace simuno {

// Where a signature read instruction (28 hex) carries which signature byte it wants.
enum class SignatureAddressing {
  IndexInByte2,    // AT89S51/S52: 28 0i 00 xx
  AddressInByte3,  // AT89S8253: 28 xx 3i xx (bytes at 30h, 31h, 32h)
  IndexInByte3,    // AT89S2051/S4051: 28 00 0i xx
};

// How lock bits are written and read back.
enum class LockStyle {
  SequentialModes,  // AT89S51/S52: AC E0..E3 set modes 1..4; read: bits 4..2, programmed = 1
  ActiveLow,        // AT89S8253, x051: AC E0|bits, 0 = locked; read: low bits, programmed = 0
};

struct At89sChip {
  std::string_view Name;
  std::uint32_t FlashSize;
  std::uint16_t AddressMask;  // address bits the instructions carry
  std::uint16_t PageSize;
  std::uint8_t PageHeaderBytes;  // 2: 30/50 AH; 3: 30/50 AH AL
  std::array<std::uint8_t, 3> Signature;
  simuno::SignatureAddressing SignatureAddressing;
  bool EnableEcho;  // programming enable answers 69 hex in its fourth byte
  int SpiMode;
  simuno::LockStyle LockStyle;
  std::uint8_t LockBits;  // number of lock bits (ActiveLow style)
  // Worst-case busy times from the datasheets, in microseconds.
  std::uint32_t EraseUs;
  std::uint32_t ByteWriteUs;
  std::uint32_t PageWriteUs;
};

// The target's own oscillator on the shield (assumed: 12 MHz). It sets tCLCL for the SCK
// limit (a phase of at least 8 tCLCL) and for the byte write time 64 tCLCL + 400 us.
inline constexpr double kTargetClockHz = 12e6;

// The chip named (lower case, as --target takes it, e.g. at89s52), or nullptr.
const At89sChip* FindAt89sChip(std::string_view name);

std::span<const At89sChip> At89sChips();

}  // namespace simuno
