// The target chip as the firmware sees it: its reset line, 4-byte serial programming
// instructions, and the wait for a write or erase to finish.
//
// Every write is waited for before the command that issued it is answered, so a write that
// never finishes fails that command, and nothing is left pending from one request (or one
// host program) to the next.
#pragma once

#include <stdbool.h>
#include <stdint.h>

// 1: reset is active low (AVR), 0: active high.
void target_set_reset_polarity(uint8_t polarity);

typedef struct {
  uint8_t stab_delay_ms;    // settle time after reset before the first enable attempt
  uint8_t cmdexe_delay_ms;  // pause between enable attempts
  uint8_t synch_loops;      // enable attempts
  uint8_t byte_delay_ms;    // pause between the bytes of the enable instruction
  uint8_t poll_value;       // expected echo ...
  uint8_t poll_index;       // ... in this byte of the answer (1-based, 0: no check)
  uint8_t command[4];       // the programming-enable instruction
} target_enter_params;

typedef enum {
  TARGET_ENTERED,
  TARGET_FAILED,     // never answered in sync, or the time was up
  TARGET_ABANDONED,  // a new request began: the host no longer waits for this one
} target_enter_result;

// Resets the target into serial programming mode. However large its delays, it gives up
// after TARGET_ENTER_LIMIT_MS, and with give_way at once when a byte arrives from the host.
// Unless it entered, the lines are released again.
#define TARGET_ENTER_LIMIT_MS 1500
target_enter_result target_enter(const target_enter_params *params, bool give_way);

// Lets go of the ISP lines, then of reset (held inactive for post_delay_ms first): every
// shield line floats.
void target_leave(uint8_t pre_delay_ms, uint8_t post_delay_ms);

// The same at once, for a session that was cut off without LEAVE.
void target_release(void);

// Sends one instruction and returns the 4 bytes received.
void target_instruction(const uint8_t command[4], uint8_t reply[4]);

// Sends 4 bytes and returns reply byte number position (1-based).
uint8_t target_instruction_reply(const uint8_t command[4], uint8_t position);

// Polls RDY/BSY (F0 00 00 xx, bit 0 = busy) until the target is ready; false if it is still
// busy after timeout_ms.
bool target_wait_ready(uint8_t timeout_ms);

// Polls read_command until the target answers expected; false if it never did in timeout_ms.
bool target_wait_value(const uint8_t read_command[4], uint8_t expected, uint8_t timeout_ms);
