// The selected PIC and its program/verify session: power in the family's order, the PIC's
// address counter followed so that any word address can be reached, reads.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "arduino/pic16f/pic_devices.h"

extern pic_device pic_current;
extern pic_family pic_current_family;

// No device chosen until DEVICE or SETDEVICE names one.
bool pic_selected(void);
void pic_select(uint8_t index);
void pic_deselect(void);

// Leaves program mode and removes socket power.
void pic_power_off(void);
// Power cycle into program mode, the counter at 0.
void pic_enter(void);
// Moves the PIC's counter to a protocol address (program word, 2000+ config, 2100+ data).
void pic_seek(uint16_t address);
void pic_increment(void);
// Reads the word at the counter in the memory that address belongs to.
uint16_t pic_read_here(uint16_t address);
uint16_t pic_read(uint16_t address);

// The three memories as the protocol numbers them; false for an address outside all three.
enum pic_area { AREA_NONE, AREA_PROGRAM, AREA_CONFIG, AREA_DATA };
uint8_t pic_area_of(uint16_t address);
uint16_t pic_area_end(uint8_t area);  // last address of the area
// The largest word the memory at address holds: 14 bits, data memory 8.
uint16_t pic_word_max(uint16_t address);

// What a DEVICE probe found: whether anything drove the data line, the ID and config word.
typedef struct {
  bool present;
  uint16_t id;
  uint16_t config;
} pic_probe_result;
// Reads 2006 and 2007 of an unknown chip, entering with VPP first and, if nothing answers,
// with VDD first; powers off afterwards.
pic_probe_result pic_probe(void);
