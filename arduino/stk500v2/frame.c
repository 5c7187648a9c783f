#include "frame.h"

#include "arduino/common/watchdog.h"
#include "clock.h"
#include "serial.h"

#define FRAME_START 0x1B
#define FRAME_TOKEN 0x0E
// avrdude sends a frame in one go, so a gap this long means the rest is never coming.
#define BYTE_TIMEOUT_MS 100
// frame_begin() reports a line without requests this often.
#define IDLE_MS 1000

static uint8_t sequence;
static uint16_t size;
static uint16_t taken;
static uint8_t checksum;
static bool cut_off;
static uint8_t answer_checksum;

// Header bytes of a rejected header, read again in case one of them starts the real frame.
static uint8_t replay[4];
static uint8_t replay_count;
static uint8_t replay_next;

static bool next_raw(uint8_t *byte, uint16_t timeout_ticks) {
  if (replay_next < replay_count) {
    *byte = replay[replay_next++];
    return true;
  }
  if (!serial_read(byte, timeout_ticks)) return false;
  // Every byte from the host is progress, however slowly a frame comes in.
  watchdog_feed();
  return true;
}

static bool read_byte(uint8_t *byte) {
  if (!next_raw(byte, clock_ticks(BYTE_TIMEOUT_MS))) return false;
  checksum ^= *byte;
  return true;
}

// Reads a header from a start byte on.
static bool read_header(void) {
  checksum = FRAME_START;
  uint8_t header[4];
  uint8_t count = 0;
  while (count < 4 && read_byte(&header[count])) count++;
  sequence = header[0];
  size = (uint16_t)header[1] << 8 | header[2];
  if (count == 4 && header[3] == FRAME_TOKEN && size >= 1 && size <= FRAME_MAX_BODY) return true;
  // Not a frame: go on searching from the byte after this start byte, so a stray 1B right
  // before a real frame does not swallow it.
  // (Any earlier replay is used up by now: the header reads came after it.)
  for (uint8_t i = 0; i < count; i++) replay[i] = header[i];
  replay_count = count;
  replay_next = 0;
  return false;
}

bool frame_next(uint8_t *byte) {
  if (cut_off || taken >= size) return false;
  if (!read_byte(byte)) {
    cut_off = true;
    return false;
  }
  taken++;
  return true;
}

frame_result frame_end(void) {
  uint8_t byte;
  while (!cut_off && taken < size) frame_next(&byte);
  if (cut_off || !read_byte(&byte)) return FRAME_CUT_OFF;
  return checksum == 0 ? FRAME_GOOD : FRAME_BAD_CHECKSUM;
}

bool frame_begin(void) {
  uint16_t deadline = clock_now() + clock_ticks(IDLE_MS);
  for (;;) {
    // Waiting for the host is progress too.
    watchdog_feed();
    uint8_t byte;
    int16_t left = (int16_t)(deadline - clock_now());
    bool got = next_raw(&byte, left > 0 ? (uint16_t)left : 0);
    if (got && byte == FRAME_START && read_header()) break;
    if (clock_reached(deadline)) return false;
  }
  taken = 0;
  cut_off = false;
  return true;
}

uint16_t frame_size(void) { return size; }

uint16_t frame_remaining(void) { return size - taken; }

static void send(uint8_t byte) {
  answer_checksum ^= byte;
  serial_write(byte);
}

void answer_begin(uint16_t answer_size) {
  answer_checksum = 0;
  send(FRAME_START);
  send(sequence);
  send(answer_size >> 8);
  send(answer_size & 0xFF);
  send(FRAME_TOKEN);
}

void answer_put(uint8_t byte) { send(byte); }

void answer_end(void) {
  uint8_t sum = answer_checksum;
  send(sum);
}
