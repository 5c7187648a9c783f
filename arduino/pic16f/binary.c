#include "arduino/pic16f/binary.h"

#include "arduino/common/serial.h"
#include "arduino/common/ticks.h"
#include "arduino/pic16f/line.h"
#include "arduino/pic16f/pic_program.h"
#include "arduino/pic16f/pic_session.h"

#define PACKET_MAX 64
// The host sends the next packet as soon as it has the answer to the last one; a length
// that does not come within this is a host gone away, and the socket should not stay at
// 13 V for it.
#define LENGTH_WAIT_MS 1000
// A packet goes out in one piece, so its bytes follow each other at the line's speed: its
// own time is its length at 19200 baud (10 bit times a byte) plus this.
#define PACKET_MARGIN_MS 20

static uint8_t packet[PACKET_MAX];

void binary_send(uint16_t first, uint16_t last) {
  line_answer(true);
  uint32_t address = first;  // 32 bits: last may be the top of the address space
  while (address <= last) {
    const uint32_t left = last - address + 1;
    const uint8_t words = left < PACKET_MAX / 2 ? (uint8_t)left : PACKET_MAX / 2;
    // Each word is read from the chip while the UART still shifts out the byte before.
    for (uint8_t i = 0; i <= words; ++i) {
      const uint16_t word = i < words ? pic_read((uint16_t)address++) : 0;
      // Before each byte: a new host's first line stops the flow at once.
      if (line_broken_in()) {
        return;
      }
      if (i == 0) {
        serial_put((uint8_t)(words * 2));
      } else {
        serial_put(packet[0]);
        serial_put(packet[1]);
      }
      packet[0] = (uint8_t)word;
      packet[1] = (uint8_t)(word >> 8);
    }
  }
  serial_put(0);
}

enum { PACKET_SILENT = -1, PACKET_BAD = -2 };

// The time a packet of length bytes may take from its length byte on.
static uint16_t packet_ms(uint8_t length) {
  return (uint16_t)(((uint32_t)(length + 1) * 10 * 1000 + 19199) / 19200) + PACKET_MARGIN_MS;
}

// Reads one packet into packet[]: its length, 0 for the end, PACKET_SILENT when no length
// came, PACKET_BAD for a length that is odd or over 64 or a packet that did not arrive in its
// time. Only a real zero ends a transfer normally: a new host's text (P = 0x50) never does.
static int16_t read_packet(bool first) {
  int16_t length;
  do {
    length = serial_read(LENGTH_WAIT_MS);
    // An LF right after the header line may be the end of a CRLF, never a length.
  } while (first && length == '\n');
  if (length <= 0) {
    return length < 0 ? PACKET_SILENT : 0;
  }
  if ((length & 1) || length > PACKET_MAX) {
    line_drain();
    return PACKET_BAD;
  }
  const uint16_t start = ticks_ms();
  const uint16_t allowed = packet_ms((uint8_t)length);
  for (uint8_t i = 0; i < (uint8_t)length; ++i) {
    const uint16_t spent = (uint16_t)(ticks_ms() - start);
    const int16_t c = spent < allowed ? serial_read((uint16_t)(allowed - spent)) : -1;
    if (c < 0) {
      line_drain();
      return PACKET_BAD;
    }
    packet[i] = (uint8_t)c;
  }
  return length;
}

static uint16_t word_at(uint8_t i) { return (uint16_t)(packet[i] | (packet[i + 1] << 8)); }

// Every word of the packet fits its memory: nothing of a packet with a word that does not is
// written, as its bits cannot be what the host meant.
static bool packet_fits(uint16_t address, uint8_t length) {
  for (uint8_t i = 0; i < length; i += 2, ++address) {
    if (word_at(i) > pic_word_max(address)) {
      return false;
    }
  }
  return true;
}

void binary_receive(uint16_t address, bool force, void (*keep_alive)(void)) {
  const uint16_t end = pic_area_end(pic_area_of(address));
  bool first = true;
  for (;;) {
    const int16_t length = read_packet(first);
    first = false;
    if (length <= 0) {
      const bool ok = pic_write_finish(keep_alive);
      line_answer(length == 0 && ok);
      return;
    }
    bool ok = packet_fits(address, (uint8_t)length);
    for (uint8_t i = 0; ok && i < (uint8_t)length; i += 2) {
      ok = address <= end && pic_write(address, word_at(i), force, keep_alive);
      address++;
    }
    if (!ok) {
      pic_write_finish(keep_alive);
      // A packet the host sent before it had this answer is still coming: it goes unread.
      line_drain();
      line_answer(false);
      return;
    }
    line_answer(true);
  }
}
