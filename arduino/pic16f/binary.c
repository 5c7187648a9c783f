#include "binary.h"

#include <avr/pgmspace.h>

#include "arduino/common/serial.h"
#include "pic_program.h"
#include "pic_session.h"

#define PACKET_MAX 64
// The host sends a packet in one go and the next one as soon as it has the answer.
#define BYTE_TIMEOUT_MS 2000

static uint8_t packet[PACKET_MAX];

static void answer(bool ok) {
  serial_print_p(ok ? PSTR("OK") : PSTR("ERROR"));
  serial_crlf();
}

void binary_send(uint16_t first, uint16_t last) {
  answer(true);
  uint32_t address = first;  // 32 bits: last may be the top of the address space
  while (address <= last) {
    uint8_t count = 0;
    while (count < PACKET_MAX && address <= last) {
      const uint16_t word = pic_read((uint16_t)address++);
      packet[count++] = (uint8_t)word;
      packet[count++] = (uint8_t)(word >> 8);
    }
    serial_put(count);
    for (uint8_t i = 0; i < count; ++i) {
      serial_put(packet[i]);
    }
  }
  serial_put(0);
}

// Reads one packet; its length is what is kept (at most 64, even). -1 on a silent host.
static int16_t read_packet(bool first) {
  int16_t length;
  do {
    length = serial_read(BYTE_TIMEOUT_MS);
    // An LF right after the header line may be the end of a CRLF, never a length.
  } while (first && length == '\n');
  if (length < 0) {
    return -1;
  }
  for (uint8_t i = 0; i < (uint8_t)length; ++i) {
    const int16_t c = serial_read(BYTE_TIMEOUT_MS);
    if (c < 0) {
      return -1;
    }
    if (i < PACKET_MAX) {
      packet[i] = (uint8_t)c;
    }
  }
  if (length > PACKET_MAX) {
    length = PACKET_MAX;
  }
  return length & ~1;
}

void binary_receive(uint16_t address, bool force) {
  const uint16_t end = pic_area_end(pic_area_of(address));
  bool first = true;
  for (;;) {
    const int16_t length = read_packet(first);
    first = false;
    if (length <= 0) {
      const bool ok = pic_write_finish();
      answer(length == 0 && ok);
      return;
    }
    bool ok = true;
    for (uint8_t i = 0; ok && i < (uint8_t)length; i += 2) {
      ok = address <= end && pic_write(address, (uint16_t)(packet[i] | (packet[i + 1] << 8)), force);
      address++;
    }
    if (!ok) {
      pic_write_finish();
      answer(false);
      return;
    }
    answer(true);
  }
}
