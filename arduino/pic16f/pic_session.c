#include "arduino/pic16f/pic_session.h"

#include <util/delay.h>

#include "arduino/common/ticks.h"
#include "arduino/common/watchdog.h"
#include "arduino/pic16f/icsp.h"

pic_device pic_current;
pic_family pic_current_family;
static bool selected;
static bool in_config;  // Load Configuration moved the counter to 2000 and up
static uint16_t counter;

bool pic_selected(void) { return selected; }

void pic_select(uint8_t index) {
  pic_power_off();
  pic_device_at(index, &pic_current);
  pic_family_of(&pic_current, &pic_current_family);
  selected = true;
}

void pic_deselect(void) {
  pic_power_off();
  selected = false;
}

void pic_power_off(void) {
  if (icsp_powered()) {
    icsp_power_down(pic_current_family.vdd_off_first);
  }
}

// Leaving program mode is the only way back to address 0; VPP-first parts also need VDD to
// go, so every family gets a full power cycle with a pause for the supply to fall.
void pic_enter(void) {
  if (icsp_powered()) {
    icsp_power_down(pic_current_family.vdd_off_first);
    ticks_wait_ms(5, watchdog_feed);
  }
  icsp_power_up(pic_current_family.vpp_first);
  in_config = false;
  counter = 0;
}

void pic_increment(void) {
  icsp_command(ICSP_INCREMENT);
  counter++;
}

uint8_t pic_area_of(uint16_t address) {
  if (address < pic_current.program_words) {
    return AREA_PROGRAM;
  }
  if (address >= PIC_CONFIG_BASE &&
      address <= (uint16_t)(PIC_CONFIG_BASE + 6 + pic_current.config_words)) {
    return AREA_CONFIG;
  }
  if (address >= PIC_DATA_BASE && address < PIC_DATA_BASE + pic_current.data_bytes) {
    return AREA_DATA;
  }
  return AREA_NONE;
}

uint16_t pic_area_end(uint8_t area) {
  switch (area) {
    case AREA_PROGRAM:
      return pic_current.program_words - 1;
    case AREA_CONFIG:
      return PIC_CONFIG_BASE + 6 + pic_current.config_words;
    default:
      return PIC_DATA_BASE + pic_current.data_bytes - 1;
  }
}

uint16_t pic_word_max(uint16_t address) { return address >= PIC_DATA_BASE ? 0x00FF : 0x3FFF; }

void pic_seek(uint16_t address) {
  if (address >= PIC_CONFIG_BASE && address < PIC_DATA_BASE) {
    if (!icsp_powered() || (in_config && counter > address)) {
      pic_enter();
    }
    if (!in_config) {
      // On most parts this also fills the latch of 2000; nothing is programmed without a
      // Begin command, and every write loads its own word first.
      icsp_load(ICSP_LOAD_CONFIG, 0x3FFF);
      in_config = true;
      counter = PIC_CONFIG_BASE;
    }
  } else {
    // Data memory shares the counter; its low bits pick the byte.
    if (address >= PIC_DATA_BASE) {
      address -= PIC_DATA_BASE;
    }
    if (!icsp_powered() || in_config || counter > address) {
      pic_enter();
    }
  }
  while (counter < address) {
    pic_increment();
  }
}

uint16_t pic_read_here(uint16_t address) {
  if (address >= PIC_DATA_BASE) {
    return icsp_read(ICSP_READ_DATA, true) & 0x00FF;
  }
  return icsp_read(ICSP_READ_PROGRAM, true);
}

uint16_t pic_read(uint16_t address) {
  pic_seek(address);
  return pic_read_here(address);
}

// One entry order: the ID and config word read twice, once with the data line pulled up and
// once with it left low. A chip drives both reads alike; an empty socket, or a PIC that did
// not enter program mode (no 13 V), gives all ones and then all zeros.
static bool probe_once(bool vpp_first, pic_probe_result *result) {
  icsp_power_up(vpp_first);
  icsp_load(ICSP_LOAD_CONFIG, 0x3FFF);
  for (uint8_t i = 0; i < 6; ++i) {
    icsp_command(ICSP_INCREMENT);
  }
  const uint16_t id = icsp_read(ICSP_READ_PROGRAM, true);
  const uint16_t id_low = icsp_read(ICSP_READ_PROGRAM, false);
  icsp_command(ICSP_INCREMENT);
  const uint16_t config = icsp_read(ICSP_READ_PROGRAM, true);
  const uint16_t config_low = icsp_read(ICSP_READ_PROGRAM, false);
  icsp_power_down(!vpp_first);
  result->present = id == id_low && config == config_low;
  result->id = id;
  result->config = config;
  return result->present;
}

pic_probe_result pic_probe(void) {
  pic_power_off();
  pic_probe_result result;
  // Most families want VPP first; 16F84, 87X and 87/88 describe VDD first.
  if (!probe_once(true, &result)) {
    ticks_wait_ms(5, watchdog_feed);
    probe_once(false, &result);
  }
  ticks_wait_ms(5, watchdog_feed);
  return result;
}
