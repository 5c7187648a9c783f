#include "arduino/mcs51/commands.h"

#include <stdbool.h>

#include "arduino/common/serial.h"
#include "arduino/common/ticks.h"
#include "arduino/mcs51/at89s.h"
#include "arduino/mcs51/probe.h"

// The host paces every character; this long a silence inside a command means it is gone.
#define CHAR_TIMEOUT_MS 3000
// The flasher sends both digits of a byte in one write, so they arrive back to back. A first
// digit left alone this long is no stream's: it is the first command of a new host (its '8'
// after a flasher was killed in the middle of a stream), and the stream is over.
#define PAIR_TIMEOUT_MS 20
// The flasher sends the end address a digit at a time, 83 ms after the '3' and then 150 ms
// apart. A digit later than this belongs to no address: it is the '8' of a new host after a
// flasher was killed in the middle of the address (the flasher waits longer than this before
// it identifies), and the address is dropped.
#define ADDRESS_DIGIT_TIMEOUT_MS 400
// A flasher that went away in the middle of a run (killed) leaves the chip held in
// programming mode; after this long without a command the chip is let run again.
#define IDLE_RELEASE_MS 5000
// Erase and write are taken only inside a session: an '8' that found the chip opens it, and
// it lasts while the host keeps to the flasher's exchange. The flasher's longest pause
// between two commands is under a second.
#define SESSION_GAP_MS 2000
// The flasher erases 0.57 s or more after its '8'; text that arrives in one go (a paste,
// random bytes) comes far sooner.
#define ERASE_AFTER_IDENTIFY_MS 250
#define MAX_PAGE 64

static const at89s_chip *chip;     // identified by the last '8', or on first need
static bool programming;           // the chip sits in programming mode
static uint16_t end_address;       // set by '3', the last address of a '6' stream
static int16_t held_command = -1;  // a character that ended a stream early
static uint8_t page[MAX_PAGE];

static bool session;    // a flasher's run is under way
static bool may_erase;  // one erase and one write per identification
static bool may_write;
static uint16_t identified_at;  // ticks_ms() when the session's '8' found the chip
static uint16_t last_command;   // ticks_ms() when the last command was done

static int8_t hex_value(int16_t c) {
  if (c >= '0' && c <= '9') {
    return (int8_t)(c - '0');
  }
  if (c >= 'A' && c <= 'F') {
    return (int8_t)(c - 'A' + 10);
  }
  if (c >= 'a' && c <= 'f') {
    return (int8_t)(c - 'a' + 10);
  }
  return -1;
}

static void end_session(void) {
  session = false;
  may_erase = false;
  may_write = false;
}

// Reads one hex digit and echoes it. Anything else is kept as the next command; after a
// silence of timeout_ms the next character is read as a command.
static int8_t read_hex_digit(uint16_t timeout_ms) {
  const int16_t c = serial_read(timeout_ms);
  const int8_t value = hex_value(c);
  if (value < 0) {
    held_command = c;
    return -1;
  }
  serial_put((uint8_t)c);
  return value;
}

static bool ready_for_programming(void) {
  if (!chip) {
    chip = at89s_identify();
    programming = chip != 0;
  } else if (!programming) {
    at89s_enter(chip);
    programming = true;
  }
  return chip != 0;
}

static void identify(void) {
  chip = at89s_identify();
  programming = chip != 0;
  if (chip) {
    session = true;
    may_erase = true;
    may_write = true;
    identified_at = ticks_ms();
    serial_put_hex(chip->code);
  } else {
    end_session();
  }
  // No chip: no answer at all, which the flasher reports as a target that did not answer.
}

// Outside a session the erase is neither done nor answered: the flasher, which counts the
// answer, then finds its write echoed short.
static void erase(void) {
  if (!session || !may_erase || (uint16_t)(ticks_ms() - identified_at) < ERASE_AFTER_IDENTIFY_MS) {
    end_session();
    return;
  }
  may_erase = false;
  serial_put('1');
  if (ready_for_programming()) {
    at89s_erase(chip);
  }
}

static void set_end_address(void) {
  uint16_t address = 0;
  for (uint8_t i = 0; i < 4; ++i) {
    const int8_t digit = read_hex_digit(ADDRESS_DIGIT_TIMEOUT_MS);
    if (digit < 0) {
      end_session();  // a half address is no flasher's: no stream may follow it
      return;
    }
    address = (uint16_t)(address << 4) | (uint8_t)digit;
  }
  end_address = address;
}

static void clear_page(void) {
  for (uint8_t i = 0; i < MAX_PAGE; ++i) {
    page[i] = 0xFF;
  }
}

// Writes the collected page at base (unless it lies beyond the chip) and clears it.
static void write_page(uint16_t base) {
  if (chip && base < chip->flash_size) {
    at89s_write_page(chip, base, page);
  }
  clear_page();
}

// The next byte of a '6' stream from its two digits, echoed once both are in; -1 at the
// stream's end: silence, a character that is no hex digit (kept as the next command), or a
// first digit left alone (kept too). Once characters were lost in the receive ring, *lost
// is set and nothing more is echoed.
static int16_t read_stream_byte(bool *lost) {
  const int16_t high = serial_read(CHAR_TIMEOUT_MS);
  if (hex_value(high) < 0) {
    held_command = high;
    return -1;
  }
  const int16_t low = serial_read(PAIR_TIMEOUT_MS);
  if (low < 0 || hex_value(low) < 0) {
    held_command = low < 0 ? high : low;
    return -1;
  }
  // Both came before any loss when none is flagged once they are out of the ring.
  if (serial_take_overrun()) {
    *lost = true;
  }
  if (!*lost) {
    serial_put((uint8_t)high);
    serial_put((uint8_t)low);
  }
  return (int16_t)((hex_value(high) << 4) | hex_value(low));
}

// The '6' stream: two hex characters per byte from address 0 to the end address, each
// echoed. S51/S52 get a byte write per byte (0.8 ms including SPI, inside the host's 2 ms
// pace). Page chips collect a page; the host pauses 48 ms after the first byte of each page,
// which is the moment the previous page is complete, so that page is written then. A page
// is always written at the base its bytes came for, also when the stream ends early right
// after the page's last byte. From a loss in the receive ring on (a host faster than the
// firmware), and for a stream outside a session, the rest is read without an echo and
// nothing more is written: the bytes after a loss would land at the wrong addresses.
static void write_stream(void) {
  bool lost = !session || !may_write;
  end_session();  // one stream per identification
  const bool ready = !lost && ready_for_programming();
  const uint8_t page_size = ready ? chip->write_page : 0;
  clear_page();
  uint16_t address = 0;
  uint16_t page_base = 0;
  bool page_filled = false;  // page holds bytes for page_base not yet written
  for (;;) {
    const int16_t value = read_stream_byte(&lost);
    if (value < 0) {
      break;
    }
    if (lost) {
      continue;
    }
    if (page_size) {
      const uint16_t base = address & (uint16_t) ~(page_size - 1);
      if (page_filled && base != page_base) {
        write_page(page_base);
        page_filled = false;
      }
      page_base = base;
      page[address - base] = (uint8_t)value;
      page_filled = true;
    } else if (ready && address < chip->flash_size) {
      at89s_write_byte(address, (uint8_t)value);
    }
    if (address == end_address) {
      break;
    }
    address++;
  }
  if (page_filled && !lost) {
    write_page(page_base);
  }
}

static void restart_target(void) {
  at89s_run();
  programming = false;
  serial_put('4');
}

// '7': the chip's size as four hex characters, then every byte as two.
static void read_chip(void) {
  if (!ready_for_programming()) {
    return;
  }
  serial_put_hex((uint8_t)(chip->flash_size >> 8));
  serial_put_hex((uint8_t)chip->flash_size);
  for (uint16_t base = 0; base < chip->flash_size; base += chip->read_page) {
    at89s_start_page_read(chip, base);
    for (uint16_t i = 0; i < chip->read_page; ++i) {
      serial_put_hex(at89s_read_next());
    }
  }
}

int16_t commands_next(void) {
  const int16_t held = held_command;
  held_command = -1;
  if (held >= 0) {
    return held;
  }
  const uint16_t quiet = (uint16_t)(ticks_ms() - last_command);
  const uint16_t limit = session ? SESSION_GAP_MS : IDLE_RELEASE_MS;
  if (!session && !programming) {
    return serial_read(0xFFFF);
  }
  return serial_read(quiet < limit ? limit - quiet : 0);
}

void commands_init(void) { last_command = ticks_ms(); }

void commands_silence(void) {
  // A session that ran out, or a chip left in programming mode without one: nobody is
  // programming any more, so the chip runs and every line is let go.
  end_session();
  if (programming) {
    at89s_run();
    programming = false;
  }
}

void commands_run(uint8_t command) {
  // A host that sends faster than the firmware takes is not running the flasher's exchange.
  if (serial_take_overrun()) {
    end_session();
  }
  switch (command) {
    case '1':
      erase();
      break;
    case '3':
      set_end_address();
      break;
    case '4':
      restart_target();
      break;
    case '6':
      write_stream();
      break;
    case '7':
      read_chip();
      break;
    case '8':
      identify();
      break;
    case PROBE_REQUEST:
      probe_answer();
      end_session();  // not the flasher's either
      break;
    default:
      end_session();  // anything else, '2' included, is not the flasher's
      break;
  }
  last_command = ticks_ms();
}
