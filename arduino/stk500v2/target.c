#include "arduino/stk500v2/target.h"

#include "arduino/common/shield.h"
#include "arduino/stk500v2/clock.h"
#include "arduino/stk500v2/isp.h"
#include "arduino/stk500v2/serial.h"
#include "arduino/stk500v2/target_clock.h"

// The datasheet's minimum between reset and the first programming-enable instruction.
#define RESET_SETTLE_MS 20

static uint8_t reset_active_low = 1;
static bool holding;  // reset is driven by us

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
  isp_release_lines();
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

// Waits ms, at least at_least_ms, within ENTER's time; TARGET_ENTERED means go on.
static target_enter_result enter_wait(uint8_t ms, uint8_t at_least_ms, bool give_way,
                                      clock_span *span) {
  uint16_t deadline = clock_now() + clock_ticks(ms > at_least_ms ? ms : at_least_ms);
  while (!clock_reached(deadline)) {
    if (give_way && serial_pending()) return TARGET_ABANDONED;
    if (clock_span_over(span, TARGET_ENTER_LIMIT_MS)) return TARGET_FAILED;
  }
  return TARGET_ENTERED;
}

target_enter_result target_enter(const target_enter_params *p, bool give_way) {
  clock_span span;
  clock_span_start(&span);
  isp_set_target_phase(TARGET_ENTRY_PHASE);
  // Reset first: D10 is also the SPI unit's SS pin, and while it is a floating input that
  // reads low, enabling the unit as master would drop it into slave mode.
  drive_reset(true);
  isp_take_lines();
  // SCK may not have been low when reset was asserted: the pulse makes the target start over.
  pulse_reset();
  target_enter_result result = enter_wait(p->stab_delay_ms, RESET_SETTLE_MS, give_way, &span);
  uint8_t loops = p->synch_loops ? p->synch_loops : 1;
  for (uint8_t attempt = 0; attempt < loops && result == TARGET_ENTERED; attempt++) {
    uint8_t reply[4];
    for (uint8_t i = 0; i < 4; i++) {
      if (i && p->byte_delay_ms) {
        result = enter_wait(p->byte_delay_ms, 0, give_way, &span);
        if (result != TARGET_ENTERED) break;
      }
      reply[i] = isp_transfer(p->command[i]);
    }
    if (result != TARGET_ENTERED || isp_failed()) break;
    if (p->poll_index == 0 || p->poll_index > 4 || reply[p->poll_index - 1] == p->poll_value) {
      target_clock_choose();
      return TARGET_ENTERED;
    }
    pulse_reset();
    result = enter_wait(p->cmdexe_delay_ms, RESET_SETTLE_MS, give_way, &span);
  }
  release(0);
  return result == TARGET_ABANDONED ? TARGET_ABANDONED : TARGET_FAILED;
}

void target_leave(uint8_t pre_delay_ms, uint8_t post_delay_ms) {
  clock_wait_ms(pre_delay_ms);
  release(post_delay_ms);
}

void target_release(void) { release(0); }

void target_instruction(const uint8_t command[4], uint8_t reply[4]) {
  isp_instruction(command, reply);
}

uint8_t target_instruction_reply(const uint8_t command[4], uint8_t position) {
  uint8_t reply[4];
  target_instruction(command, reply);
  return position >= 1 && position <= 4 ? reply[position - 1] : 0;
}

// Sends command until the fourth byte of its answer, masked, equals expected.
static bool poll(const uint8_t command[4], uint8_t mask, uint8_t expected, uint8_t timeout_ms) {
  uint16_t deadline = clock_now() + clock_ticks(timeout_ms);
  for (;;) {
    // Taken before the poll, so the last poll always comes after the time is up.
    bool late = clock_reached(deadline);
    if ((target_instruction_reply(command, 4) & mask) == expected) return true;
    if (late || isp_failed()) return false;
  }
}

bool target_wait_ready(uint8_t timeout_ms) {
  static const uint8_t poll_busy[4] = {0xF0, 0x00, 0x00, 0x00};
  return poll(poll_busy, 0x01, 0x00, timeout_ms);
}

bool target_wait_value(const uint8_t read_command[4], uint8_t expected, uint8_t timeout_ms) {
  return poll(read_command, 0xFF, expected, timeout_ms);
}
