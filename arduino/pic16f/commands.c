#include "arduino/pic16f/commands.h"

#include <avr/pgmspace.h>
#include <stdbool.h>
#include <stdint.h>
#include <string.h>

#include "arduino/common/serial.h"
#include "arduino/common/ticks.h"
#include "arduino/pic16f/binary.h"
#include "arduino/pic16f/line.h"
#include "arduino/pic16f/pic_program.h"
#include "arduino/pic16f/pic_session.h"
#include "arduino/pic16f/probe.h"

#define MAX_WRITE_WORDS 16

static bool pending_allowed;  // the command's answer is read by a host that skips PENDING
// Tick count at the start of the command or at its latest PENDING, whichever came later.
static uint16_t last_sign;

// Run through the chip's waits: a host that takes PENDING hears once a second that the
// command is still at work.
static void keep_alive(void) {
  if (pending_allowed && (uint16_t)(ticks_ms() - last_sign) >= 1000) {
    serial_print_p(PSTR("PENDING\r\n"));
    last_sign = ticks_ms();
  }
}

// text_p is a flash address, so literals passed here need PSTR.
static void say(const char *text_p) {
  serial_print_p(text_p);
  serial_crlf();
}

// Splits off the next blank-separated field; NULL at the end of the line.
static char *next_field(char **cursor) {
  char *p = *cursor;
  while (*p == ' ' || *p == '\t') {
    p++;
  }
  // The cursor is left alone here, so every further call returns NULL again.
  if (!*p) {
    return NULL;
  }
  char *field = p;
  while (*p && *p != ' ' && *p != '\t') {
    p++;
  }
  // The blank becomes the field's terminator, so fields are pieces of the caller's line and no
  // copy is made. The last field already ends in the line's own zero, which the cursor must not
  // step over.
  if (*p) {
    *p++ = 0;
  }
  *cursor = p;
  return field;
}

// Hex digits up to stop (or the end), at most 16 bits worth of value.
static bool parse_hex(const char *text, char stop, uint16_t *value) {
  uint32_t v = 0;
  uint8_t digits = 0;
  for (; *text && *text != stop; ++text, ++digits) {
    const char c = *text;
    uint8_t d;
    if (c >= '0' && c <= '9') {
      d = (uint8_t)(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      d = (uint8_t)(c - 'A' + 10);
    } else {
      return false;
    }
    v = (v << 4) | d;
    // Tested after each digit, while v still fits 32 bits: 12345 fails at its fifth digit, but
    // 00012 passes because leading zeros add no value.
    if (v > 0xFFFF) {
      return false;
    }
  }
  *value = (uint16_t)v;
  // An empty number is refused, which makes both "-20" and "20-" invalid ranges.
  return digits > 0;
}

// "A" or "A-B", both ends inside one area of the selected device, A <= B.
static bool parse_range(const char *text, uint16_t *first, uint16_t *last) {
  if (!text || !pic_selected() || !parse_hex(text, '-', first)) {
    return false;
  }
  const char *dash = strchr(text, '-');
  if (dash) {
    if (!parse_hex(dash + 1, 0, last)) {
      return false;
    }
  } else {
    *last = *first;
  }
  // Comparing the areas of both ends refuses a range that crosses from one into another, such as
  // 0000-2100 from program into data memory.
  const uint8_t area = pic_area_of(*first);
  return area != AREA_NONE && pic_area_of(*last) == area && *first <= *last;
}

// Takes a field off the line if one is left, so it belongs last, after all wanted fields are read.
static bool at_end(char **cursor) { return next_field(cursor) == NULL; }

static void print_range(const char *key_p, uint16_t first, uint16_t last) {
  serial_print_p(key_p);
  serial_put_hex16(first);
  serial_put('-');
  serial_put_hex16(last);
  serial_crlf();
}

// Describes pic_current, so a part must be selected first. Ranges include their last word: 1024
// program words print as 0000-03FF.
static void print_details(void) {
  serial_print_p(PSTR("DeviceName: "));
  serial_print(pic_current.name);
  serial_crlf();
  print_range(PSTR("ProgramRange: "), 0, pic_current.program_words - 1);
  print_range(PSTR("ConfigRange: "), PIC_CONFIG_BASE, pic_area_end(AREA_CONFIG));
  print_range(PSTR("DataRange: "), PIC_DATA_BASE, pic_area_end(AREA_DATA));
  if (pic_current_family.calibrated) {
    const uint16_t osccal = pic_current.program_words - 1;
    print_range(PSTR("ReservedRange: "), osccal, osccal);
    serial_print_p(PSTR("ConfigSave: "));
    serial_put_hex16(PIC_BANDGAP_BITS);
    serial_crlf();
  }
}

static void device(void) {
  const pic_probe_result probe = pic_probe();
  if (!probe.present) {
    pic_deselect();
    line_answer(false);
    return;
  }
  // No ID word (16F84): the host then asks for the part by name.
  const uint16_t id = (probe.id == 0x3FFF) ? 0 : probe.id;
  const int8_t index = pic_device_by_id(id);
  line_answer(true);
  serial_print_p(PSTR("DeviceID: "));
  serial_put_hex16(id);
  serial_crlf();
  if (index >= 0) {
    pic_select((uint8_t)index);
    print_details();
  } else {
    pic_deselect();
  }
  serial_print_p(PSTR("ConfigWord: "));
  serial_put_hex16(probe.config);
  serial_crlf();
  say(PSTR("."));
}

static void set_device(char **cursor) {
  const char *name = next_field(cursor);
  const int8_t index = name && at_end(cursor) ? pic_device_by_name(name) : -1;
  if (index < 0) {
    line_answer(false);
    return;
  }
  pic_select((uint8_t)index);
  line_answer(true);
  print_details();
  say(PSTR("."));
}

static void devices(void) {
  line_answer(true);
  pic_device device;
  for (uint8_t i = 0; i < pic_device_count; ++i) {
    pic_device_at(i, &device);
    serial_print(device.name);
    if (device.id) {
      serial_put('*');  // found by DEVICE
    }
    if (i + 1 < pic_device_count) {
      serial_put(',');
      if (i % 6 == 5) {
        serial_crlf();
      } else {
        serial_put(' ');
      }
    }
  }
  serial_crlf();
  say(PSTR("."));
}

static void read_words(char **cursor) {
  uint16_t first, last;
  if (!parse_range(next_field(cursor), &first, &last) || !at_end(cursor)) {
    line_answer(false);
    return;
  }
  line_answer(true);
  uint8_t column = 0;
  for (uint32_t address = first; address <= last; ++address) {
    if (line_broken_in()) {
      return;
    }
    serial_put_hex16(pic_read((uint16_t)address));
    if (++column == 8 || address == last) {
      serial_crlf();
      column = 0;
    } else {
      serial_put(' ');
    }
  }
  say(PSTR("."));
}

static void read_binary(char **cursor) {
  uint16_t first, last;
  if (!parse_range(next_field(cursor), &first, &last) || !at_end(cursor)) {
    line_answer(false);
    return;
  }
  binary_send(first, last);
}

// Returns the first field after an optional FORCE; *force tells whether it was there.
static char *after_force(char **cursor, bool *force) {
  char *field = next_field(cursor);
  *force = field && strcmp_P(field, PSTR("FORCE")) == 0;
  // A lone FORCE gives NULL, the same as an empty line, so callers need only one test for a
  // missing address.
  return *force ? next_field(cursor) : field;
}

static void write_words(char **cursor) {
  bool force;
  uint16_t address;
  const char *start = after_force(cursor, &force);
  if (!start || !pic_selected() || !parse_hex(start, 0, &address) ||
      pic_area_of(address) == AREA_NONE) {
    line_answer(false);
    return;
  }
  uint16_t words[MAX_WRITE_WORDS];
  uint8_t count = 0;
  const char *field;
  while ((field = next_field(cursor)) != NULL) {
    // A word too wide for its memory is refused before anything is written.
    if (count == MAX_WRITE_WORDS || !parse_hex(field, 0, &words[count]) ||
        words[count] > pic_word_max((uint16_t)(address + count))) {
      line_answer(false);
      return;
    }
    count++;
  }
  const uint16_t end = pic_area_end(pic_area_of(address));
  bool ok = count > 0;
  for (uint8_t i = 0; ok && i < count; ++i, ++address) {
    // Words past the end of the area are not written; those before it are.
    ok = address <= end && pic_write(address, words[i], force, keep_alive);
  }
  ok = pic_write_finish(keep_alive) && ok;
  line_answer(ok);
}

static void write_binary(char **cursor) {
  bool force;
  uint16_t address;
  const char *start = after_force(cursor, &force);
  if (!start || !pic_selected() || !parse_hex(start, 0, &address) ||
      pic_area_of(address) == AREA_NONE || !at_end(cursor)) {
    line_answer(false);
    return;
  }
  line_answer(true);
  pending_allowed = false;  // packet answers must be OK or ERROR
  binary_receive(address, force, keep_alive);
}

static void erase(char **cursor) {
  const char *option = next_field(cursor);
  bool preserve = true;
  if (option) {
    if (strcmp_P(option, PSTR("NOPRESERVE")) && strcmp_P(option, PSTR("FORCE"))) {
      line_answer(false);
      return;
    }
    preserve = false;
  }
  if (!pic_selected() || !at_end(cursor)) {
    line_answer(false);
    return;
  }
  line_answer(pic_erase(preserve, keep_alive));
}

// Kept in flash, so it must be printed with serial_print_p. Its closing "." line ends the answer,
// and no OK comes before it.
static const char help_text[] PROGMEM =
    "PROGRAM_PIC_VERSION          protocol version\r\n"
    "DEVICE                       identify the PIC in the socket\r\n"
    "SETDEVICE name               choose the PIC by name\r\n"
    "DEVICES                      names known (* = identified by DEVICE)\r\n"
    "READ a[-b]                   words as hex\r\n"
    "READBIN a[-b]                words in binary packets\r\n"
    "WRITE [FORCE] a w1 w2 ...    write words from a\r\n"
    "WRITEBIN [FORCE] a           write binary packets from a\r\n"
    "ERASE [NOPRESERVE]           bulk erase, calibration kept unless NOPRESERVE\r\n"
    "PWROFF                       socket power off\r\n"
    "HELP                         this text\r\n"
    "Addresses and words in hex: program from 0000, config 2000, data 2100.\r\n"
    ".\r\n";

static bool is(const char *command, const char *name_p) { return strcmp_P(command, name_p) == 0; }

void commands_refuse(void) { line_answer(false); }

void commands_run(char *line) {
  char *cursor = line;
  const char *command = next_field(&cursor);
  pending_allowed = true;
  last_sign = ticks_ms();
  if (is(command, PSTR("PROGRAM_PIC_VERSION"))) {
    say(PSTR("ProgramPIC 1.0"));
  } else if (is(command, PSTR("HELP"))) {
    serial_print_p(help_text);
  } else if (is(command, PSTR("DEVICE"))) {
    if (at_end(&cursor)) {
      device();
    } else {
      line_answer(false);
    }
  } else if (is(command, PSTR("SETDEVICE"))) {
    set_device(&cursor);
  } else if (is(command, PSTR("DEVICES"))) {
    devices();
  } else if (is(command, PSTR("READ"))) {
    pending_allowed = false;
    read_words(&cursor);
  } else if (is(command, PSTR("READBIN"))) {
    pending_allowed = false;
    read_binary(&cursor);
  } else if (is(command, PSTR("WRITE"))) {
    write_words(&cursor);
  } else if (is(command, PSTR("WRITEBIN"))) {
    write_binary(&cursor);
  } else if (is(command, PSTR("ERASE"))) {
    erase(&cursor);
  } else if (is(command, PSTR("PWROFF"))) {
    pic_power_off();
    line_answer(true);
  } else if (probe_is(command)) {
    probe_answer();
  } else {
    say(PSTR("NOTSUPPORTED"));
  }
  pending_allowed = false;
}
