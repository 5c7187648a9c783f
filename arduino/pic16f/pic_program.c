#include "arduino/pic16f/pic_program.h"

#include <util/crc16.h>

#include "arduino/common/ticks.h"
#include "arduino/common/watchdog.h"
#include "arduino/pic16f/icsp.h"
#include "arduino/pic16f/pic_session.h"

#define MAX_LATCHES 8
#define NO_BLOCK 0xFFFF

// The block being collected.
static uint16_t block_base = NO_BLOCK;
static uint8_t block_size;
static uint8_t block_given;  // bit i: words[i] came from the host
static uint16_t block_words[MAX_LATCHES];

// Collected words already written but not yet read back: a contiguous run and a CRC of the
// words as they must read.
static uint16_t run_start;
static uint16_t run_count;
static uint16_t run_crc;

// The keep-alive of the write or erase under way (set by each public call).
static void (*callers_keep_alive)(void);

static void while_waiting(void) {
  if (callers_keep_alive) {
    callers_keep_alive();
  }
  watchdog_feed();
}

static void wait_cycle(uint16_t us) { icsp_wait_us(us + PIC_CYCLE_MARGIN_US, while_waiting); }

static const pic_write_method *method_for(uint16_t address) {
  if (address >= PIC_DATA_BASE) {
    return &pic_current_family.data;
  }
  if (address >= PIC_CONFIG_BASE) {
    return &pic_current_family.config;
  }
  return &pic_current_family.program;
}

// Configuration words are written one at a time on every family, the 877A too: its 08
// writes an 8-word block only in program memory.
static uint8_t latches_for(uint16_t address) {
  return address >= PIC_CONFIG_BASE ? 1 : pic_current.latches;
}

// The bits a read-back is compared under: unimplemented config bits read 0 on some parts
// and 1 on others; data memory is 8 bits wide.
static uint16_t verify_mask(uint16_t address) {
  if (address >= PIC_DATA_BASE) {
    return 0x00FF;
  }
  if (address == PIC_CONFIG_BASE + 7) {
    return pic_current.config_mask | (pic_current_family.calibrated ? PIC_BANDGAP_BITS : 0);
  }
  if (address == PIC_CONFIG_BASE + 8) {
    return pic_current.config2_mask;
  }
  return 0x3FFF;
}

static void load_here(uint16_t address, uint16_t word) {
  icsp_load(address >= PIC_DATA_BASE ? ICSP_LOAD_DATA : ICSP_LOAD_PROGRAM, word);
}

// One programming cycle for what the latches hold, at the counter's address.
static void program_cycle(uint16_t address) {
  const pic_write_method *method = method_for(address);
  icsp_command(method->begin);
  wait_cycle(method->cycle_us);
  if (method->end) {
    icsp_command(method->end);
  }
}

static bool write_single(uint16_t address, uint16_t word) {
  pic_seek(address);
  load_here(address, word);
  program_cycle(address);
  const uint16_t mask = verify_mask(address);
  return ((pic_read_here(address) ^ word) & mask) == 0;
}

static bool verify_run(void) {
  if (run_count == 0) {
    return true;
  }
  uint16_t crc = 0xFFFF;
  // The counter stands past the run: back to its start, then one increment a word (a run
  // lies within one memory).
  pic_enter();
  pic_seek(run_start);
  for (uint16_t i = 0; i < run_count; ++i) {
    const uint16_t address = run_start + i;
    if (i) {
      pic_increment();
    }
    const uint16_t word = pic_read_here(address) & verify_mask(address);
    crc = _crc_ccitt_update(crc, (uint8_t)word);
    crc = _crc_ccitt_update(crc, (uint8_t)(word >> 8));
  }
  run_count = 0;
  return crc == run_crc;
}

static void write_block(void) {
  if (block_base == NO_BLOCK) {
    return;
  }
  pic_seek(block_base);
  for (uint8_t i = 0; i < block_size; ++i) {
    if (i) {
      pic_increment();
    }
    const uint16_t address = block_base + i;
    // Latches the host left out keep what the chip holds, so a block written in two parts
    // loses nothing.
    const uint16_t word = (block_given & (1 << i)) ? block_words[i] : pic_read_here(address);
    load_here(address, word);
  }
  program_cycle(block_base);
  block_base = NO_BLOCK;
}

bool pic_write_finish(void (*keep_alive)(void)) {
  callers_keep_alive = keep_alive;
  write_block();
  return verify_run();
}

static void collect(uint16_t address, uint16_t word, uint8_t size) {
  const uint16_t base = address & (uint16_t) ~(size - 1);
  if (base != block_base) {
    write_block();
    block_base = base;
    block_size = size;
    block_given = 0;
  }
  const uint8_t slot = (uint8_t)(address - base);
  block_words[slot] = word;
  block_given |= (uint8_t)(1 << slot);
  if (block_given == (uint8_t)((1 << size) - 1)) {
    write_block();
  }
  const uint16_t expected = word & verify_mask(address);
  run_crc = _crc_ccitt_update(run_crc, (uint8_t)expected);
  run_crc = _crc_ccitt_update(run_crc, (uint8_t)(expected >> 8));
  run_count++;
}

bool pic_write(uint16_t address, uint16_t word, bool force, void (*keep_alive)(void)) {
  callers_keep_alive = keep_alive;
  bool ok = true;
  // Reserved words and the device ID: a hex dump may hold them; they are not written.
  if (address >= PIC_CONFIG_BASE + 4 && address <= PIC_CONFIG_BASE + 6) {
    return true;
  }
  if (pic_current_family.calibrated) {
    if (address == pic_current.program_words - 1 && !force) {
      return true;  // OSCCAL stays unless forced
    }
    if (address == PIC_CONFIG_BASE + 7 && !force) {
      ok = pic_write_finish(keep_alive);
      word = (word & (uint16_t)~PIC_BANDGAP_BITS) | (pic_read(address) & PIC_BANDGAP_BITS);
    }
  }
  const uint8_t size = latches_for(address);
  if (size == 1) {
    return write_single(address, word) && ok;
  }
  if (run_count && address != run_start + run_count) {
    ok = pic_write_finish(keep_alive) && ok;
  }
  if (run_count == 0) {
    run_start = address;
    run_crc = 0xFFFF;
  }
  collect(address, word, size);
  return ok;
}

static void setup_erase(void) {
  icsp_command(ICSP_ERASE_SETUP1);
  icsp_command(ICSP_ERASE_SETUP2);
  icsp_command(ICSP_BEGIN_INTERNAL);
  wait_cycle(pic_current_family.erase_us);
  icsp_command(ICSP_ERASE_SETUP1);
  icsp_command(ICSP_ERASE_SETUP2);
}

static void erase_all(void) {
  const uint16_t us = pic_current_family.erase_us;
  pic_enter();
  switch (pic_current_family.erase) {
    case ERASE_BULK:
      icsp_load(ICSP_LOAD_CONFIG, 0x3FFF);
      icsp_command(ICSP_BULK_ERASE_PROGRAM);
      wait_cycle(us);
      icsp_command(ICSP_BULK_ERASE_DATA);
      wait_cycle(us);
      break;
    case ERASE_BULK_TWICE:
      // At 0 the program memory goes; in config space the config word and IDs, while the
      // calibration word further up stays.
      icsp_command(ICSP_BULK_ERASE_PROGRAM);
      wait_cycle(us);
      icsp_load(ICSP_LOAD_CONFIG, 0x3FFF);
      icsp_command(ICSP_BULK_ERASE_PROGRAM);
      wait_cycle(us);
      icsp_command(ICSP_BULK_ERASE_DATA);
      wait_cycle(us);
      break;
    case ERASE_CHIP:
      icsp_load(ICSP_LOAD_CONFIG, 0x3FFF);
      icsp_command(ICSP_CHIP_ERASE);
      wait_cycle(us);
      break;
    default:
      // Program memory, then with the counter at 2007 the config word and protection, then
      // data memory.
      icsp_load(ICSP_LOAD_PROGRAM, 0x3FFF);
      setup_erase();
      icsp_load(ICSP_LOAD_CONFIG, pic_current_family.setup_load);
      for (uint8_t i = 0; i < 7; ++i) {
        icsp_command(ICSP_INCREMENT);
      }
      setup_erase();
      icsp_load(ICSP_LOAD_DATA, 0x3FFF);
      setup_erase();
      break;
  }
  pic_power_off();
}

bool pic_erase(bool preserve, void (*keep_alive)(void)) {
  if (!pic_write_finish(keep_alive)) {
    return false;
  }
  if (!preserve || !pic_current_family.calibrated) {
    erase_all();
    return true;
  }
  const uint16_t osccal_address = pic_current.program_words - 1;
  const uint16_t osccal = pic_read(osccal_address);
  const uint16_t config = pic_read(PIC_CONFIG_BASE + 7);
  // OSCCAL must be a RETLW (11 01xx xxxx xxxx); anything else but an erased word means the
  // read went wrong, and erasing would lose the calibration for good.
  if (osccal != 0x3FFF && (osccal & 0x3C00) != 0x3400) {
    pic_power_off();
    return false;
  }
  erase_all();
  bool ok = true;
  if (osccal != 0x3FFF) {
    ok = write_single(osccal_address, osccal);
  }
  // Every other bit stays erased (1).
  ok = write_single(PIC_CONFIG_BASE + 7,
                    (uint16_t)((config & PIC_BANDGAP_BITS) | (0x3FFF & ~PIC_BANDGAP_BITS))) &&
       ok;
  return ok;
}
