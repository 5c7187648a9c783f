// Instruction bytes of the serial programming interfaces the chip models speak, shared by the
// models and their tests: the AVR's (the ATmega328P, ATtiny85 and ATmega2560 datasheets,
// "Serial Programming Instruction Set") and the AT89S's (the AT89S51/S52/S8253/x051
// datasheets, "Serial Programming Instruction Set").
#pragma once

#include <cstdint>

namespace simuno::avr_isp {

// First bytes.
inline constexpr std::uint8_t kWriteGroup = 0xAC;    // second byte says what (below)
inline constexpr std::uint8_t kReadFlashLow = 0x20;  // 20 aa aa xx, answers the low byte
inline constexpr std::uint8_t kReadFlashHigh = 0x28;
inline constexpr std::uint8_t kLoadPageLow = 0x40;  // 40 00 ww dd into the page buffer
inline constexpr std::uint8_t kLoadPageHigh = 0x48;
inline constexpr std::uint8_t kWritePage = 0x4C;            // 4C aa aa 00
inline constexpr std::uint8_t kLoadExtendedAddress = 0x4D;  // 4D 00 ee 00, parts over 128 KiB
inline constexpr std::uint8_t kReadEeprom = 0xA0;
inline constexpr std::uint8_t kWriteEeprom = 0xC0;
inline constexpr std::uint8_t kLoadEepromPage = 0xC1;
inline constexpr std::uint8_t kWriteEepromPage = 0xC2;
inline constexpr std::uint8_t kReadSignature = 0x30;  // 30 00 0i xx
inline constexpr std::uint8_t kReadCalibration = 0x38;
inline constexpr std::uint8_t kReadFuseOrExtended = 0x50;  // 50 00: low fuse, 50 08: extended
inline constexpr std::uint8_t kReadLockOrHighFuse = 0x58;  // 58 00: lock, 58 08: high fuse
inline constexpr std::uint8_t kPollReady = 0xF0;           // answers 1 in bit 0 while busy
// Second byte of a read that picks the extended or high fuse.
inline constexpr std::uint8_t kFuseSelect = 0x08;
// Second bytes after kWriteGroup.
inline constexpr std::uint8_t kProgrammingEnable = 0x53;  // echoed in the third byte
inline constexpr std::uint8_t kChipErase = 0x80;
inline constexpr std::uint8_t kWriteLowFuse = 0xA0;
inline constexpr std::uint8_t kWriteHighFuse = 0xA8;
inline constexpr std::uint8_t kWriteExtendedFuse = 0xA4;
inline constexpr std::uint8_t kWriteLock = 0xE0;

}  // namespace simuno::avr_isp

namespace simuno::at89s_isp {

// First bytes.
inline constexpr std::uint8_t kWriteGroup = 0xAC;  // second byte says what (below)
inline constexpr std::uint8_t kReadByte = 0x20;    // 20 AH AL xx
inline constexpr std::uint8_t kWriteByte = 0x40;   // 40 AH AL dd
inline constexpr std::uint8_t kReadLockBits = 0x24;
inline constexpr std::uint8_t kReadSignature = 0x28;
inline constexpr std::uint8_t kReadPage = 0x30;   // 30 AH (AL), then a page of reads
inline constexpr std::uint8_t kWritePage = 0x50;  // 50 AH (AL), then a page of bytes
// Second bytes after kWriteGroup, and the masks that pick them out.
inline constexpr std::uint8_t kProgrammingEnable = 0x53;
inline constexpr std::uint8_t kChipErase = 0x80;  // 100x xxxx
inline constexpr std::uint8_t kChipEraseMask = 0xE0;
inline constexpr std::uint8_t kWriteLockBits = 0xE0;  // 1110 0xxx: the lock operand in the low bits
inline constexpr std::uint8_t kWriteLockBitsMask = 0xF8;
inline constexpr std::uint8_t kWriteUserFuses = 0x10;  // 0001 xxxx (S8253, x051)
inline constexpr std::uint8_t kWriteUserFusesMask = 0xF0;
// What the S51/S52 answer in the fourth byte of a programming enable.
inline constexpr std::uint8_t kEnableEcho = 0x69;

}  // namespace simuno::at89s_isp
