#include "frame.h"

#include "arduino/common/watchdog.h"
#include "overlap.h"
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

#if !STK_OVERLAP
static uint8_t body[FRAME_MAX_BODY];
static frame_result body_result;
static uint8_t answer_buffer[FRAME_MAX_BODY];
static uint16_t answer_length;
#endif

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

static bool stream_next(uint8_t *byte) {
  if (cut_off || taken >= size) return false;
  if (!read_byte(byte)) {
    cut_off = true;
    return false;
  }
  taken++;
  return true;
}

static frame_result stream_end(void) {
  uint8_t byte;
  while (!cut_off && taken < size) stream_next(&byte);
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
#if !STK_OVERLAP
  // Take the whole request before any work starts.
  uint16_t i = 0;
  while (stream_next(&body[i])) i++;
  body_result = stream_end();
  taken = 0;
#endif
  return true;
}

uint16_t frame_size(void) { return size; }

uint16_t frame_remaining(void) { return size - taken; }

bool frame_next(uint8_t *byte) {
#if STK_OVERLAP
  return stream_next(byte);
#else
  if (body_result == FRAME_CUT_OFF || taken >= size) return false;
  *byte = body[taken++];
  return true;
#endif
}

frame_result frame_end(void) {
#if STK_OVERLAP
  return stream_end();
#else
  return body_result;
#endif
}

static void send(uint8_t byte) {
  answer_checksum ^= byte;
#if STK_OVERLAP
  serial_write(byte);
#else
  answer_buffer[answer_length++] = byte;
#endif
}

void answer_begin(uint16_t answer_size) {
  answer_checksum = 0;
#if !STK_OVERLAP
  answer_length = 0;
#endif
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
#if !STK_OVERLAP
  for (uint16_t i = 0; i < answer_length; i++) serial_write(answer_buffer[i]);
#endif
}
