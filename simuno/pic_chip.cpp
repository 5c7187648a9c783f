// Programming rules of each PIC family and the parts in the front end's PIC list.
//
// Times are the programming documents' worst cases: an internally timed cycle keeps the chip
// busy that long, an externally timed one needs at least that long before End Programming.
#include "simuno/pic_chip.h"

namespace simuno {
namespace {

constexpr PicCycle kAbsent{};

// 12F629/675, 16F630/676: VPP first only; OSCCAL and bandgap bits from the factory.
constexpr PicFamily kF629{
    "12F629/675, 16F630/676", EntryOrder::VppFirst, ExitOrder::Any, 0, 5000, 5000, 1000,
    {true, false, WriteEffect::Program, WriteEffect::EraseProgram, 2500, 6000},
    {true, true, WriteEffect::Program, WriteEffect::Program, 2000, 2000},
    0x0A, 500, BulkErase::Immediate, 8000, true, false, false, 0, 0,
    false, false, false, false, false, 32};

// 16F684/690: either power-up order; switched off VDD first.
constexpr PicFamily kF684{
    "16F684/690", EntryOrder::Either, ExitOrder::VddFirst, 0, 5000, 2000, 1000,
    {true, false, WriteEffect::Program, WriteEffect::Program, 3000, 6000},
    {true, true, WriteEffect::Program, WriteEffect::Program, 3000, 3000},
    0x0A, 100000, BulkErase::Immediate, 6000, true, false, false, 0, 6000,
    false, false, false, true, true, 128};

// 16F882..887: either power-up order; switched off VPP first (or together).
constexpr PicFamily kF88x{
    "16F882/883/884/886/887", EntryOrder::Either, ExitOrder::VppFirst, 0, 5000, 1000, 1000,
    {true, false, WriteEffect::Program, WriteEffect::EraseProgram, 3000, 6000},
    {true, true, WriteEffect::Program, WriteEffect::Program, 2500, 2500},
    0x0A, 100000, BulkErase::Immediate, 6000, true, false, false, 0, 6000,
    false, false, false, true, true, 16};

// 16F627A/628A/648A: one Begin Programming command, no End Programming.
constexpr PicFamily kF627a{
    "16F627A/628A/648A", EntryOrder::VppFirst, ExitOrder::Any, 0, 5000, 5000, 1000,
    {true, false, WriteEffect::Program, WriteEffect::Program, 4000, 6000}, kAbsent,
    0, 0, BulkErase::Immediate, 6000, true, false, false, 0, 0,
    false, false, false, true, false, 16};

// 16F627/628: bulk erase runs on the following Begin Programming; code protection only goes
// with the 01/07 sequence.
constexpr PicFamily kF627{
    "16F627/628", EntryOrder::VppFirst, ExitOrder::Any, 0, 5000, 5000, 1000,
    {true, false, WriteEffect::EraseProgram, WriteEffect::EraseProgram, 13000, 13000},
    {true, false, WriteEffect::Program, WriteEffect::Program, 8000, 8000},
    0, 0, BulkErase::OnNextBegin, 5000, false, true, true, 0, 0,
    false, false, false, true, false, 16};

// 16F84A: MCLR raised with VDD already on.
constexpr PicFamily kF84a{
    "16F84A", EntryOrder::VddFirst, ExitOrder::Any, 0, 0, 100, 1000,
    {true, false, WriteEffect::EraseProgram, WriteEffect::EraseProgram, 8000, 8000},
    {true, false, WriteEffect::Program, WriteEffect::Program, 4000, 4000},
    0, 0, BulkErase::OnNextBegin, 8000, false, true, true, 0, 0,
    false, false, false, true, false, 16};

// 16F84: no program-only cycle and no bulk erase commands; 20 ms cycles.
constexpr PicFamily kF84{
    "16F84", EntryOrder::VddFirst, ExitOrder::Any, 0, 0, 100, 1000,
    {true, false, WriteEffect::EraseProgram, WriteEffect::EraseProgram, 20000, 20000}, kAbsent,
    0, 0, BulkErase::None, 0, false, true, true, 0, 0,
    false, false, false, true, false, 16};

// 16F877: no bulk erase commands; a Load before every Begin Programming.
constexpr PicFamily kF877{
    "16F877", EntryOrder::VddFirst, ExitOrder::Any, 0, 0, 5000, 1000,
    {true, false, WriteEffect::EraseProgram, WriteEffect::EraseProgram, 8000, 8000},
    {true, false, WriteEffect::Program, WriteEffect::Program, 4000, 4000},
    0, 0, BulkErase::None, 0, false, true, true, 0, 0,
    true, false, false, true, false, 16};

// 16F877A: eight latches; 001000 erases and rewrites the whole eight-word block.
constexpr PicFamily kF877a{
    "16F877A", EntryOrder::VddFirst, ExitOrder::Any, 0, 0, 5000, 100,
    {true, false, WriteEffect::EraseProgramBlock, WriteEffect::EraseProgram, 8000, 8000},
    {true, true, WriteEffect::Program, WriteEffect::EraseProgram, 1000, 1000},
    0x17, 100, BulkErase::OnNextBegin, 8000, false, true, false, 8000, 0,
    false, false, false, true, false, 16};

// 16F87/88: MCLR within 250 us of VDD; 001000 is an externally timed erase.
constexpr PicFamily kF87{
    "16F87/88", EntryOrder::VddFirst, ExitOrder::Any, 250, 0, 5000, 100,
    {true, true, WriteEffect::EraseRow, WriteEffect::EraseRow, 1000, 1000},
    {true, true, WriteEffect::Program, WriteEffect::EraseProgram, 1000, 1000},
    0x17, 100, BulkErase::OnNextBegin, 2000, false, true, false, 8000, 0,
    false, true, true, true, false, 32};

// The factory values (revision, OSCCAL, bandgap, calibration words) are the modelled chip's
// own; any plausible value would do.
constexpr PicChip kChips[] = {
    // name         family   id      rev words eeprom latches cfg masks             cp      cpd     cal addr/value  osccal  bandgap
    {"pic12f629", &kF629, 0x0F80, 2, 1024, 128, 1, 1, {0x31FF, 0}, 0x0080, 0x0100, 0, 0, 0x3440, 0x2000},
    {"pic12f675", &kF629, 0x0FC0, 3, 1024, 128, 1, 1, {0x31FF, 0}, 0x0080, 0x0100, 0, 0, 0x3458, 0x1000},
    {"pic16f630", &kF629, 0x10C0, 1, 1024, 128, 1, 1, {0x31FF, 0}, 0x0080, 0x0100, 0, 0, 0x3470, 0x2000},
    {"pic16f676", &kF629, 0x10E0, 4, 1024, 128, 1, 1, {0x31FF, 0}, 0x0080, 0x0100, 0, 0, 0x344C, 0x1000},
    {"pic16f84", &kF84, 0, 0, 1024, 64, 1, 1, {0x3FFF, 0}, 0x3FF0, 0, 0, 0, 0, 0},
    {"pic16f84a", &kF84a, 0x0560, 2, 1024, 64, 1, 1, {0x3FFF, 0}, 0x3FF0, 0, 0, 0, 0, 0},
    {"pic16f87", &kF87, 0x0720, 3, 4096, 256, 4, 2, {0x3FFF, 0x0003}, 0x2000, 0x0100, 0, 0, 0, 0},
    {"pic16f88", &kF87, 0x0760, 5, 4096, 256, 4, 2, {0x3FFF, 0x0003}, 0x2000, 0x0100, 0, 0, 0, 0},
    {"pic16f627", &kF627, 0x07A0, 2, 1024, 128, 1, 1, {0x3DFF, 0}, 0x3C00, 0x0100, 0, 0, 0, 0},
    {"pic16f628", &kF627, 0x07C0, 3, 2048, 128, 1, 1, {0x3DFF, 0}, 0x3C00, 0x0100, 0, 0, 0, 0},
    {"pic16f627a", &kF627a, 0x1040, 4, 1024, 128, 1, 1, {0x21FF, 0}, 0x2000, 0x0100, 0, 0, 0, 0},
    {"pic16f628a", &kF627a, 0x1060, 6, 2048, 128, 1, 1, {0x21FF, 0}, 0x2000, 0x0100, 0, 0, 0, 0},
    {"pic16f648a", &kF627a, 0x1100, 1, 4096, 256, 1, 1, {0x21FF, 0}, 0x2000, 0x0100, 0, 0, 0, 0},
    {"pic16f684", &kF684, 0x1080, 2, 2048, 256, 4, 1, {0x0FFF, 0}, 0x0040, 0x0080, 0x2008, 0x1C4D, 0, 0},
    {"pic16f690", &kF684, 0x1400, 5, 4096, 256, 4, 1, {0x0FFF, 0}, 0x0040, 0x0080, 0x2008, 0x1A62, 0, 0},
    {"pic16f877", &kF877, 0x09A0, 1, 8192, 256, 1, 1, {0x3BFF, 0}, 0x3030, 0x0100, 0, 0, 0, 0},
    {"pic16f877a", &kF877a, 0x0E20, 3, 8192, 256, 8, 1, {0x2FCF, 0}, 0x2000, 0x0100, 0, 0, 0, 0},
    {"pic16f882", &kF88x, 0x2000, 1, 2048, 128, 4, 2, {0x3FFF, 0x0700}, 0x0040, 0x0080, 0x2009, 0x2B41, 0, 0},
    {"pic16f883", &kF88x, 0x2020, 2, 4096, 256, 4, 2, {0x3FFF, 0x0700}, 0x0040, 0x0080, 0x2009, 0x2A37, 0, 0},
    {"pic16f884", &kF88x, 0x2040, 3, 4096, 256, 4, 2, {0x3FFF, 0x0700}, 0x0040, 0x0080, 0x2009, 0x2C19, 0, 0},
    {"pic16f886", &kF88x, 0x2060, 4, 8192, 256, 8, 2, {0x3FFF, 0x0700}, 0x0040, 0x0080, 0x2009, 0x2B06, 0, 0},
    {"pic16f887", &kF88x, 0x2080, 5, 8192, 256, 8, 2, {0x3FFF, 0x0700}, 0x0040, 0x0080, 0x2009, 0x2A5E, 0, 0},
};

}  // namespace

const PicChip* FindPicChip(std::string_view name) {
  for (const PicChip& chip : kChips) {
    if (chip.Name == name) {
      return &chip;
    }
  }
  return nullptr;
}

std::span<const PicChip> PicChips() { return kChips; }

}  // namespace simuno
