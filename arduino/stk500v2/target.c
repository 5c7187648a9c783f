#include "target.h"

#include <string.h>

#include "arduino/common/shield.h"
#include "overlap.h"
#include "clock.h"
#include "isp.h"

// The datasheet's minimum between reset and the first programming-enable instruction.
#define RESET_SETTLE_MS 20

typedef enum { PENDING_NONE, PENDING_DELAY, PENDING_BUSY_POLL, PENDING_VALUE_POLL } pending_kind;

static uint8_t reset_active_low = 1;
static bool holding;  // reset is driven by us
static pending_kind pending;
static uint16_t pending_deadline;
static uint8_t pending_command[4];
static uint8_t pending_expected;
static bool settle_failed;  // a wait that already ran failed; reported by the next settle

// Without overlap every write is waited for as soon as it is issued.
static void settle_unless_overlapping(void) {
#if !STK_OVERLAP
  settle_failed = !target_settle();
#endif
}

void target_set_reset_polarity(uint8_t polarity) { reset_active_low = polarity; }

static void drive_reset(bool asserted) {
  shield_drive_reset(asserted != reset_active_low);
  holding = true;
}

// Lets go of every target line: MOSI, SCK and MISO first, then reset, driven inactive for
// hold_ms so the target leaves reset on a clean edge, then floating. Between programming
// runs nothing on the shield is driven: the target's own reset circuit, a button or another
// programmer never fights the Uno.
static void release(uint8_t hold_ms) {
  isp_detach();
  if (!holding) return;
  drive_reset(false);
  clock_wait_ms(hold_ms);
  shield_release_reset();
  holding = false;
}

// A short inactive pulse restarts the target's serial programming logic. It lasts 128 to
// 192 us: the datasheet asks for two target clocks, and the slowest AVR clock (the 128 kHz
// oscillator divided by 8) has 125 us in two.
static void pulse_reset(void) {
  drive_reset(false);
  uint16_t deadline = clock_now() + 3;
  while (!clock_reached(deadline)) {
  }
  drive_reset(true);
}

bool target_enter(const target_enter_params *p) {
  target_settle();
  // Reset first: D10 is also the SPI unit's SS pin, and while it is a floating input that
  // reads low, enabling the unit as master would drop it into slave mode.
  drive_reset(true);
  isp_attach();
  // SCK may not have been low when reset was asserted: the pulse makes the target start over.
  pulse_reset();
  clock_wait_ms(p->stab_delay_ms > RESET_SETTLE_MS ? p->stab_delay_ms : RESET_SETTLE_MS);
  uint8_t loops = p->synch_loops ? p->synch_loops : 1;
  for (uint8_t attempt = 0; attempt < loops; attempt++) {
    uint8_t reply[4];
    for (uint8_t i = 0; i < 4; i++) {
      if (i && p->byte_delay_ms) clock_wait_ms(p->byte_delay_ms);
      reply[i] = isp_transfer(p->command[i]);
    }
    if (isp_failed()) break;
    if (p->poll_index == 0 || p->poll_index > 4 || reply[p->poll_index - 1] == p->poll_value)
      return true;
    pulse_reset();
    clock_wait_ms(p->cmdexe_delay_ms > RESET_SETTLE_MS ? p->cmdexe_delay_ms : RESET_SETTLE_MS);
  }
  release(0);
  return false;
}

void target_leave(uint8_t pre_delay_ms, uint8_t post_delay_ms) {
  target_settle();
  clock_wait_ms(pre_delay_ms);
  release(post_delay_ms);
}

void target_release(void) {
  target_settle();
  release(0);
}

void target_instruction(const uint8_t command[4], uint8_t reply[4]) {
  for (uint8_t i = 0; i < 4; i++) reply[i] = isp_transfer(command[i]);
}

uint8_t target_instruction_reply(const uint8_t command[4], uint8_t position) {
  uint8_t reply[4];
  target_instruction(command, reply);
  return position >= 1 && position <= 4 ? reply[position - 1] : 0;
}

void target_pending_delay(uint8_t ms) {
  pending = PENDING_DELAY;
  pending_deadline = clock_now() + clock_ticks(ms);
  settle_unless_overlapping();
}

void target_pending_busy_poll(uint8_t timeout_ms) {
  pending = PENDING_BUSY_POLL;
  pending_deadline = clock_now() + clock_ticks(timeout_ms);
  settle_unless_overlapping();
}

void target_pending_value_poll(const uint8_t read_command[4], uint8_t expected,
                               uint8_t timeout_ms) {
  pending = PENDING_VALUE_POLL;
  memcpy(pending_command, read_command, 4);
  pending_expected = expected;
  pending_deadline = clock_now() + clock_ticks(timeout_ms);
  settle_unless_overlapping();
}

static bool ready_now(void) {
  static const uint8_t poll_busy[4] = {0xF0, 0x00, 0x00, 0x00};
  switch (pending) {
    case PENDING_BUSY_POLL:
      return (target_instruction_reply(poll_busy, 4) & 1) == 0;
    case PENDING_VALUE_POLL:
      return target_instruction_reply(pending_command, 4) == pending_expected;
    default:
      return false;
  }
}

bool target_settle(void) {
  pending_kind kind = pending;
  bool ok = !settle_failed;
  settle_failed = false;
  if (kind == PENDING_DELAY) {
    while (!clock_reached(pending_deadline)) {
    }
  } else if (kind != PENDING_NONE) {
    for (;;) {
      if (ready_now()) break;
      if (clock_reached(pending_deadline)) {
        ok = ok && ready_now();
        break;
      }
    }
  }
  pending = PENDING_NONE;
  return ok;
}
