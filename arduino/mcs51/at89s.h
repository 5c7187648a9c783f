// The AT89S chips this programmer knows, and the programming operations on them.
#pragma once

#include <stdbool.h>
#include <stdint.h>

// Where a chip keeps its signature, which decides how at89s_identify finds it.
enum at89s_signature {
  SIGNATURE_S5X,    // S51/S52: read with 28 0i 00 after an echoed enable (mode 0)
  SIGNATURE_S8253,  // 30h and 31h, read with 28 00 3i in mode 1
  SIGNATURE_X051,   // 2051/4051: read with 28 00 0i in mode 0
};

typedef struct {
  uint8_t code;       // middle signature byte, the answer to '8'
  uint8_t signature;  // enum at89s_signature
  uint8_t spi_mode;   // 0, or 1 for the AT89S8253
  uint16_t flash_size;
  uint8_t write_page;    // page write size; 0 = byte writes
  uint16_t read_page;    // page read size (256 stands for the S51/S52's 256-byte page)
  uint8_t header_bytes;  // page instructions: 2 (30/50 AH) or 3 (30/50 AH AL)
  uint16_t erase_ms;     // waited after a chip erase
} at89s_chip;

// Looks for a chip on the shield. On success the chip is left in programming mode.
const at89s_chip *at89s_identify(void);
// Puts the chip back into programming mode (after at89s_run).
void at89s_enter(const at89s_chip *chip);
// Lets the chip run: reset pulse, then every line released (RST falls low on its own).
void at89s_run(void);

void at89s_erase(const at89s_chip *chip);
// A byte write; returns once the chip is ready for the next instruction.
void at89s_write_byte(uint16_t address, uint8_t value);
// Writes one page from data (write_page bytes); returns once the chip is ready again.
void at89s_write_page(const at89s_chip *chip, uint16_t base, const uint8_t *data);
// Starts a page read; the page's bytes then come one per at89s_read_next().
void at89s_start_page_read(const at89s_chip *chip, uint16_t base);
uint8_t at89s_read_next(void);
