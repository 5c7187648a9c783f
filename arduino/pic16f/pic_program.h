// Writing and erasing the selected PIC. Writes are read back: single-latch memories word by
// word, multi-latch memories once their blocks are written (pic_write_finish). Each call's
// keep_alive (unless null) runs all through the chip's programming waits, with the watchdog
// fed besides: where the caller tells its host that work goes on.
#pragma once

#include <stdbool.h>
#include <stdint.h>

// Writes one word at a protocol address inside one of the device's areas. Words of a
// multi-latch memory are collected until their block is full or the next word belongs to
// another block. force lets calibration words and bits be overwritten. False when the word
// read back differs (for collected words, the failure shows at pic_write_finish).
bool pic_write(uint16_t address, uint16_t word, bool force, void (*keep_alive)(void));
// Writes a partly filled block (its other latches get the words already in the chip) and
// reads back every collected word. Call at the end of each write command.
bool pic_write_finish(void (*keep_alive)(void));
// Bulk erase of program, config and data memory, protection removed. preserve keeps the
// OSCCAL word and bandgap bits of the parts that have them.
bool pic_erase(bool preserve, void (*keep_alive)(void));
