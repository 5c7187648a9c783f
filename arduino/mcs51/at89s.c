#include "arduino/mcs51/at89s.h"

#include <util/delay.h>

#include "arduino/common/ticks.h"
#include "arduino/mcs51/isp.h"

// Busy times, each the datasheet maximum with some margin (the README lists the figures):
// byte write 64 tCLCL + 400 us, at most 422 us at the slowest legal target clock (3 MHz);
// page write 4.5 ms; erase 500 ms (S51/S52) or 9 ms (S8253).
#define BYTE_WRITE_US 500
#define PAGE_WRITE_MS 5
// The code of an S51/S52 look-alike: it echoes the enable but has neither signature.
#define UNKNOWN_S5X 0x69

// clang-format off
static const at89s_chip chips[] = {
    {.code = 0x51, .signature = SIGNATURE_S5X, .spi_mode = 0, .flash_size = 4096,
     .write_page = 0, .read_page = 256, .header_bytes = 2, .erase_ms = 520},
    {.code = 0x52, .signature = SIGNATURE_S5X, .spi_mode = 0, .flash_size = 8192,
     .write_page = 0, .read_page = 256, .header_bytes = 2, .erase_ms = 520},
    // Programming enable echoed, but the signature is not one of the two: the flasher still
    // knows it as an S51 or S52 and uses byte writes. Read back as 8 KiB.
    {.code = UNKNOWN_S5X, .signature = SIGNATURE_S5X, .spi_mode = 0, .flash_size = 8192,
     .write_page = 0, .read_page = 256, .header_bytes = 2, .erase_ms = 520},
    {.code = 0x73, .signature = SIGNATURE_S8253, .spi_mode = 1, .flash_size = 12288,
     .write_page = 64, .read_page = 64, .header_bytes = 3, .erase_ms = 12},
    // The x051 erase time is not known here; the S52's is taken.
    {.code = 0x23, .signature = SIGNATURE_X051, .spi_mode = 0, .flash_size = 2048,
     .write_page = 32, .read_page = 32, .header_bytes = 3, .erase_ms = 520},
    {.code = 0x43, .signature = SIGNATURE_X051, .spi_mode = 0, .flash_size = 4096,
     .write_page = 32, .read_page = 32, .header_bytes = 3, .erase_ms = 520},
};
// clang-format on

// The row of a chip whose signature, kept where signature says, has code as its middle byte;
// 0 for none. A chip is known by its row alone.
static const at89s_chip *chip_with(uint8_t signature, uint8_t code) {
  for (uint8_t i = 0; i < sizeof chips / sizeof chips[0]; ++i) {
    if (chips[i].signature == signature && chips[i].code == code) {
      return &chips[i];
    }
  }
  return 0;
}

static void wait_ms(uint16_t ms) { ticks_wait_ms(ms, 0); }

// Reset pulse into programming mode, then programming enable; returns the enable's fourth
// byte (69 hex on an S51/S52). The SPI lines are let go first, so the target never runs
// with them driven while RST is low. RST high waits 20 ms before the first SCK edge, well
// over the 64 target clocks the chips ask for.
static uint8_t enter(uint8_t spi_mode) {
  isp_release_lines();
  isp_reset(false);
  wait_ms(2);
  isp_take_lines(spi_mode);
  isp_reset(true);
  wait_ms(20);
  return isp_instruction(0xAC, 0x53, 0x00, 0x00);
}

const at89s_chip *at89s_identify(void) {
  // S51/S52: mode 0, they echo the enable; signature byte i is read with 28 0i 00.
  if (enter(0) == 0x69) {
    const at89s_chip *chip = chip_with(SIGNATURE_S5X, isp_instruction(0x28, 0x01, 0x00, 0x00));
    return chip ? chip : chip_with(SIGNATURE_S5X, UNKNOWN_S5X);
  }
  // S8253: mode 1, signature at 30h and 31h, addressed in the third byte.
  enter(1);
  if (isp_instruction(0x28, 0x00, 0x30, 0x00) == 0x1E) {
    const at89s_chip *chip = chip_with(SIGNATURE_S8253, isp_instruction(0x28, 0x00, 0x31, 0x00));
    if (chip) {
      return chip;
    }
  }
  // x051: mode 0, signature byte i read with 28 00 0i.
  enter(0);
  if (isp_instruction(0x28, 0x00, 0x00, 0x00) == 0x1E) {
    const at89s_chip *chip = chip_with(SIGNATURE_X051, isp_instruction(0x28, 0x00, 0x01, 0x00));
    if (chip) {
      return chip;
    }
  }
  at89s_run();
  return 0;
}

void at89s_enter(const at89s_chip *chip) { enter(chip->spi_mode); }

void at89s_run(void) {
  isp_release_lines();
  isp_reset(true);
  wait_ms(10);
  isp_reset(false);
  // From here the chip's own pull-down holds RST low; a reset network, a button or the
  // chip's watchdog never fights the Uno.
  isp_release_reset();
}

void at89s_erase(const at89s_chip *chip) {
  isp_instruction(0xAC, 0x80, 0x00, 0x00);
  wait_ms(chip->erase_ms);
}

void at89s_write_byte(uint16_t address, uint8_t value) {
  isp_instruction(0x40, (uint8_t)(address >> 8), (uint8_t)address, value);
  _delay_us(BYTE_WRITE_US);
}

static void page_header(const at89s_chip *chip, uint8_t opcode, uint16_t base) {
  isp_transfer(opcode);
  isp_transfer((uint8_t)(base >> 8));
  if (chip->header_bytes == 3) {
    isp_transfer((uint8_t)base);
  }
}

void at89s_write_page(const at89s_chip *chip, uint16_t base, const uint8_t *data) {
  page_header(chip, 0x50, base);
  for (uint8_t i = 0; i < chip->write_page; ++i) {
    isp_transfer(data[i]);
  }
  wait_ms(PAGE_WRITE_MS);
}

void at89s_start_page_read(const at89s_chip *chip, uint16_t base) { page_header(chip, 0x30, base); }

uint8_t at89s_read_next(void) { return isp_transfer(0x00); }
