#include "arduino/stk500v2/frame.h"

#include "arduino/common/watchdog.h"
#include "arduino/stk500v2/clock.h"
#include "arduino/stk500v2/serial.h"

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

// Every byte of the current request after its start byte, kept so that a request that fails
// (bad header, cut off, bad checksum) can be read again from its next start byte: a host that
// sends right after another was killed in the middle of a frame has its first frame read into
// the dead one, and would lose it. Replayed bytes are taken from the front of the same buffer
// while the next request is kept behind them, never overtaking them (its start byte is not
// kept).
static uint8_t kept[4 + FRAME_MAX_BODY + 1];
static uint16_t kept_count;
static uint16_t replay_count;
static uint16_t replay_next;

static bool next_raw(uint8_t *byte, uint16_t timeout_ticks) {
  if (replay_next < replay_count) {
    *byte = kept[replay_next++];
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
  kept[kept_count++] = *byte;
  return true;
}

// The search for the next start byte goes on from the byte after the failed request's own:
// its kept bytes are read again, then what is left of an earlier replay.
static void replay_kept(void) {
  uint16_t count = kept_count;
  while (replay_next < replay_count) kept[count++] = kept[replay_next++];
  replay_count = count;
  replay_next = 0;
  kept_count = 0;
}

// Whether the kept bytes hold a start byte whose header, as far as it came, is well formed.
static bool kept_holds_header(void) {
  for (uint16_t i = 0; i < kept_count; i++) {
    if (kept[i] != FRAME_START) continue;
    const uint16_t left = kept_count - i - 1;
    if (left >= 3) {
      const uint16_t announced = (uint16_t)kept[i + 2] << 8 | kept[i + 3];
      if (announced < 1 || announced > FRAME_MAX_BODY) continue;
    }
    if (left >= 4 && kept[i + 4] != FRAME_TOKEN) continue;
    return true;
  }
  return false;
}

// Reads a header from a start byte on.
static bool read_header(void) {
  checksum = FRAME_START;
  kept_count = 0;
  uint8_t header[4];
  uint8_t count = 0;
  while (count < 4 && read_byte(&header[count])) count++;
  sequence = header[0];
  size = (uint16_t)header[1] << 8 | header[2];
  if (count == 4 && header[3] == FRAME_TOKEN && size >= 1 && size <= FRAME_MAX_BODY) return true;
  // Not a frame: a stray 1B right before a real frame must not swallow it.
  replay_kept();
  return false;
}

bool frame_next(uint8_t *byte) {
  if (cut_off || taken >= size) return false;
  if (!read_byte(byte)) {
    cut_off = true;
    replay_kept();
    return false;
  }
  taken++;
  return true;
}

// A request that fails is read again from its next start byte. If a header begins there, the
// failed request most likely is a dead host's, cut short and filled up with the new host's
// frame: it goes unanswered (as one cut off), so the new host's first answer is its own.
frame_result frame_end(void) {
  uint8_t byte;
  while (!cut_off && taken < size) frame_next(&byte);
  if (cut_off) return FRAME_CUT_OFF;  // replayed as it was cut off
  frame_result result = FRAME_CUT_OFF;
  if (read_byte(&byte)) {
    if (checksum == 0) return FRAME_GOOD;
    if (!kept_holds_header()) result = FRAME_BAD_CHECKSUM;
  }
  replay_kept();
  return result;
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
