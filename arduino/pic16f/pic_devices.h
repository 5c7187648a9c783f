// The PIC parts this programmer knows, and how each family is powered, erased and written.
#pragma once

#include <stdbool.h>
#include <stdint.h>

enum pic_erase_kind {
  ERASE_BULK,        // Load Configuration, bulk erase program, bulk erase data
  ERASE_BULK_TWICE,  // bulk erase program at 0 and again in config space, then data
  ERASE_CHIP,        // Load Configuration, chip erase
  ERASE_SETUP,       // the 1/7 setup sequences of the older parts, which also clear protection
};

// How one memory is written: the begin command, the end command (0 = internally timed),
// the cycle's time in microseconds: the programming document's maximum for an internally
// timed cycle, its minimum before End Programming for an external one. The firmware waits
// that plus PIC_CYCLE_MARGIN_US.
typedef struct {
  uint8_t begin;
  uint8_t end;
  uint16_t cycle_us;
} pic_write_method;

// Covers the Uno's clock tolerance (a resonator within 0.5 %) on the longest cycle, 20 ms.
#define PIC_CYCLE_MARGIN_US 100

typedef struct {
  bool vpp_first;       // power up with 13 V on MCLR before VDD
  bool vdd_off_first;   // power down VDD before MCLR
  uint8_t erase;        // enum pic_erase_kind
  uint16_t erase_us;    // each erase step's time, as cycle_us
  uint16_t setup_load;  // the word the setup erase loads with Load Configuration
  pic_write_method program;
  pic_write_method data;
  pic_write_method config;
  bool calibrated;  // OSCCAL at the last program word and bandgap bits 13:12 of 2007
} pic_family;

typedef struct {
  char name[11];
  uint16_t id;  // device ID with revision bits zero; 0 for none
  uint16_t program_words;
  uint16_t data_bytes;
  uint8_t config_words;  // 1 (2007) or 2 (2007 and 2008)
  uint8_t family;
  uint8_t latches;        // program memory write latches
  uint16_t config_mask;   // settable bits of 2007
  uint16_t config2_mask;  // of 2008
} pic_device;

#define PIC_CONFIG_BASE 0x2000
#define PIC_DATA_BASE 0x2100
#define PIC_BANDGAP_BITS 0x3000

// The number of rows: a part is added by its row alone.
extern const uint8_t pic_device_count;
// Rows live in flash; these copy one into RAM.
void pic_device_at(uint8_t index, pic_device *device);
void pic_family_of(const pic_device *device, pic_family *family);
// The row whose name matches (upper or lower case), or -1.
int8_t pic_device_by_name(const char *name);
// The row whose device ID matches id without its revision bits, or -1.
int8_t pic_device_by_id(uint16_t id);
