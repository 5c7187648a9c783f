#include "arduino/stk500v2/commands.h"

#include <stdbool.h>
#include <stddef.h>

#include "arduino/stk500v2/clock.h"
#include "arduino/stk500v2/frame.h"
#include "arduino/stk500v2/isp.h"
#include "arduino/stk500v2/oscillator.h"
#include "arduino/stk500v2/probe.h"
#include "arduino/stk500v2/serial.h"
#include "arduino/stk500v2/target.h"

enum {
  CMD_SIGN_ON = 0x01,
  CMD_SET_PARAMETER = 0x02,
  CMD_GET_PARAMETER = 0x03,
  CMD_LOAD_ADDRESS = 0x06,
  CMD_ENTER_PROGMODE_ISP = 0x10,
  CMD_LEAVE_PROGMODE_ISP = 0x11,
  CMD_CHIP_ERASE_ISP = 0x12,
  CMD_PROGRAM_FLASH_ISP = 0x13,
  CMD_READ_FLASH_ISP = 0x14,
  CMD_PROGRAM_EEPROM_ISP = 0x15,
  CMD_READ_EEPROM_ISP = 0x16,
  CMD_PROGRAM_FUSE_ISP = 0x17,
  CMD_READ_FUSE_ISP = 0x18,
  CMD_PROGRAM_LOCK_ISP = 0x19,
  CMD_READ_LOCK_ISP = 0x1A,
  CMD_READ_SIGNATURE_ISP = 0x1B,
  CMD_READ_OSCCAL_ISP = 0x1C,
  CMD_SPI_MULTI = 0x1D,
};

enum {
  STATUS_CMD_OK = 0x00,
  STATUS_CMD_TOUT = 0x80,
  STATUS_RDY_BSY_TOUT = 0x81,
  STATUS_CMD_FAILED = 0xC0,
  STATUS_CKSUM_ERROR = 0xC1,
  STATUS_CMD_UNKNOWN = 0xC9,
  ANSWER_CKSUM_ERROR = 0xB0,
};

enum {
  PARAM_HW_VER = 0x90,
  PARAM_SW_MAJOR = 0x91,
  PARAM_SW_MINOR = 0x92,
  PARAM_VTARGET = 0x94,
  PARAM_VADJUST = 0x95,
  PARAM_OSC_PSCALE = 0x96,
  PARAM_OSC_CMATCH = 0x97,
  PARAM_SCK_DURATION = 0x98,
  PARAM_TOPCARD_DETECT = 0x9A,
  PARAM_STATUS = 0x9C,
  PARAM_DATA = 0x9D,
  PARAM_RESET_POLARITY = 0x9E,
  PARAM_CONTROLLER_INIT = 0x9F,
};

// Mode byte of the program commands.
enum {
  MODE_PAGE = 0x01,
  MODE_WORD_DELAY = 0x02,
  MODE_WORD_VALUE = 0x04,
  MODE_WORD_BUSY = 0x08,
  MODE_PAGE_DELAY = 0x10,
  MODE_PAGE_VALUE = 0x20,
  MODE_PAGE_BUSY = 0x40,
  MODE_WRITE_PAGE = 0x80,
};

#define FLASH_HIGH_BYTE 0x08        // added to a flash opcode to address the high byte of a word
#define FLASH_LOAD_PAGE 0x40        // Load Program Memory Page, low byte
#define LOAD_EXTENDED_ADDRESS 0x4D  // Load Extended Address: word address bits 23:16, byte 3
#define MAX_BLOCK 256u
// How long a write may keep the target busy before it counts as failed (polled writes), or
// beyond its timed wait (erase, fuse and lock writes).
#define WRITE_TIMEOUT_MS 100
// Fuse and lock writes: tWD_FUSE is 4.5 ms.
#define FUSE_WRITE_MS 5
// A word-mode block gets this long in all, whatever its delay says: avrdude waits 5 s for an
// answer.
#define WORD_MODE_LIMIT_MS 4000

static const char signature[] = "STK500_2";

static uint8_t sck_duration = 3;  // 57.6 kHz: safe for a factory-fresh 1 MHz target
static uint8_t reset_polarity = 1;
static uint8_t vtarget = 50;
static uint8_t vadjust = 50;
static uint8_t osc_pscale;
static uint8_t osc_cmatch;
static uint8_t controller_init;

// LOAD_ADDRESS: a word address for flash, a byte address for EEPROM. Bit 31 asks for the
// Load Extended Address instruction on parts with more than 64 K words of flash.
static uint32_t address;
static int16_t extended_sent = -1;  // extended byte last sent to the target, -1: none

static uint8_t block[FRAME_MAX_BODY];  // data of the requests that are buffered

// Programming mode as the host sees it: from a good ENTER to LEAVE, SIGN_ON or a failed
// ENTER. Target commands are refused outside it.
static bool programming;
// The lines were let go after the host fell silent (gone, or avrdude's terminal mode
// pausing); the session's next target command enters again with its own ENTER parameters.
static bool released_for_silence;
static target_enter_params session_enter;
// A page write, answered before its end, never showed done: every target command fails with
// STATUS_RDY_BSY_TOUT until LEAVE, which reports it too, so no failure is lost.
static bool write_failed;

void commands_init(void) {
  isp_set_sck_duration(sck_duration);
  target_set_reset_polarity(reset_polarity);
}

static void answer(uint8_t cmd, uint8_t status) {
  answer_begin(2);
  answer_put(cmd);
  answer_put(status);
  answer_end();
}

static void answer_value(uint8_t cmd, uint8_t status, uint8_t value) {
  answer_begin(4);
  answer_put(cmd);
  answer_put(status);
  answer_put(value);
  answer_put(STATUS_CMD_OK);
  answer_end();
}

// Finishes reading the request; true if the command may run. A bad checksum is answered
// here, a request cut off is never answered.
static bool request_complete(void) {
  switch (frame_end()) {
    case FRAME_GOOD:
      return true;
    case FRAME_BAD_CHECKSUM:
      answer(ANSWER_CKSUM_ERROR, STATUS_CKSUM_ERROR);
      return false;
    default:
      return false;
  }
}

// Reads the fixed parameters of a request. A body too short for them is answered as failed.
static bool read_params(uint8_t cmd, uint8_t *params, uint8_t count) {
  if (frame_remaining() < count) {
    if (request_complete()) answer(cmd, STATUS_CMD_FAILED);
    return false;
  }
  for (uint8_t i = 0; i < count; i++)
    if (!frame_next(&params[i])) return false;
  return true;
}

static bool get_parameter(uint8_t id, uint8_t *value) {
  switch (id) {
    case PARAM_HW_VER:
      *value = 2;
      return true;
    case PARAM_SW_MAJOR:
      *value = 2;
      return true;
    case PARAM_SW_MINOR:
      *value = 10;
      return true;
    case PARAM_VTARGET:
      *value = vtarget;
      return true;
    case PARAM_VADJUST:
      *value = vadjust;
      return true;
    case PARAM_OSC_PSCALE:
      *value = osc_pscale;
      return true;
    case PARAM_OSC_CMATCH:
      *value = osc_cmatch;
      return true;
    case PARAM_SCK_DURATION:
      *value = sck_duration;
      return true;
    case PARAM_TOPCARD_DETECT:
      *value = 0xFF;
      return true;  // no top card
    case PARAM_STATUS:
      *value = 0;
      return true;
    case PARAM_RESET_POLARITY:
      *value = reset_polarity;
      return true;
    case PARAM_CONTROLLER_INIT:
      *value = controller_init;
      return true;
    default:
      return false;
  }
}

static bool set_parameter(uint8_t id, uint8_t value) {
  switch (id) {
    case PARAM_SCK_DURATION:
      sck_duration = value;
      isp_set_sck_duration(value);
      return true;
    case PARAM_RESET_POLARITY:
      reset_polarity = value;
      target_set_reset_polarity(value);
      return true;
    case PARAM_VTARGET:
      vtarget = value;
      return true;
    case PARAM_VADJUST:
      vadjust = value;
      return true;
    case PARAM_OSC_PSCALE:
      osc_pscale = value;
      oscillator_set(osc_pscale, osc_cmatch);
      return true;
    case PARAM_OSC_CMATCH:
      osc_cmatch = value;
      oscillator_set(osc_pscale, osc_cmatch);
      return true;
    case PARAM_CONTROLLER_INIT:
      controller_init = value;
      return true;
    default:
      return false;  // the versions and the rest are read-only
  }
}

// Takes the lines again if they were let go for silence; false outside programming mode.
static bool session_active(void) {
  if (programming && released_for_silence) {
    released_for_silence = false;
    extended_sent = -1;
    // The request's own bytes may still be arriving: no giving way to them.
    programming = target_enter(&session_enter, false) == TARGET_ENTERED;
  }
  return programming;
}

// Whether a target command may run: 0 if so, else the status refusing it.
static uint8_t target_refusal(void) {
  if (!session_active()) return STATUS_CMD_FAILED;
  return write_failed ? STATUS_RDY_BSY_TOUT : STATUS_CMD_OK;
}

// For a command that acts on the target, once its request is complete: false, and answered,
// if it may not run.
static bool target_ready(uint8_t cmd) {
  uint8_t refusal = target_refusal();
  if (refusal == STATUS_CMD_OK) return true;
  answer(cmd, refusal);
  return false;
}

static void end_session(void) {
  target_release();
  programming = false;
  released_for_silence = false;
  write_failed = false;
}

void commands_silence(void) {
  if (!programming || released_for_silence) return;
  target_release();
  released_for_silence = true;
}

static void sign_on(void) {
  if (!request_complete()) return;
  // A new host session: one cut off before its LEAVE (a killed avrdude) ends here, so the
  // target runs again.
  end_session();
  answer_begin(3 + sizeof signature - 1);
  answer_put(CMD_SIGN_ON);
  answer_put(STATUS_CMD_OK);
  answer_put(sizeof signature - 1);
  for (const char *c = signature; *c; c++) answer_put((uint8_t)*c);
  answer_end();
}

static void parameter(uint8_t cmd) {
  uint8_t p[2];
  if (!read_params(cmd, p, cmd == CMD_SET_PARAMETER ? 2 : 1) || !request_complete()) return;
  if (cmd == CMD_SET_PARAMETER) {
    answer(cmd, set_parameter(p[0], p[1]) ? STATUS_CMD_OK : STATUS_CMD_FAILED);
    return;
  }
  uint8_t value = 0;
  if (get_parameter(p[0], &value)) {
    answer_begin(3);
    answer_put(cmd);
    answer_put(STATUS_CMD_OK);
    answer_put(value);
    answer_end();
  } else {
    answer(cmd, STATUS_CMD_FAILED);
  }
}

static void load_address(void) {
  uint8_t p[4];
  if (!read_params(CMD_LOAD_ADDRESS, p, 4) || !request_complete()) return;
  address = (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint16_t)p[2] << 8 | p[3];
  extended_sent = -1;
  answer(CMD_LOAD_ADDRESS, STATUS_CMD_OK);
}

// Sends Load Extended Address when the flash word address moved into another 64 K words.
static void select_extended(uint32_t word) {
  if (!(address & 0x80000000UL)) return;
  uint8_t extended = (word >> 16) & 0xFF;
  if (extended_sent == extended) return;
  const uint8_t command[4] = {LOAD_EXTENDED_ADDRESS, 0x00, extended, 0x00};
  uint8_t reply[4];
  target_instruction(command, reply);
  extended_sent = extended;
}

static void enter_progmode(void) {
  uint8_t p[11];
  if (!read_params(CMD_ENTER_PROGMODE_ISP, p, 11) || !request_complete()) return;
  session_enter = (target_enter_params){
      .stab_delay_ms = p[1],
      .cmdexe_delay_ms = p[2],
      .synch_loops = p[3],
      .byte_delay_ms = p[4],
      .poll_value = p[5],
      .poll_index = p[6],
      .command = {p[7], p[8], p[9], p[10]},
  };
  extended_sent = -1;
  released_for_silence = false;
  target_enter_result result = target_enter(&session_enter, true);
  programming = result == TARGET_ENTERED;
  // A host that sent a new request meanwhile has given up on this one.
  if (result != TARGET_ABANDONED)
    answer(CMD_ENTER_PROGMODE_ISP, programming ? STATUS_CMD_OK : STATUS_CMD_FAILED);
}

static void leave_progmode(void) {
  uint8_t p[2];
  if (!read_params(CMD_LEAVE_PROGMODE_ISP, p, 2) || !request_complete()) return;
  if (programming && !released_for_silence) target_leave(p[0], p[1]);
  uint8_t status = write_failed ? STATUS_RDY_BSY_TOUT : STATUS_CMD_OK;
  end_session();
  answer(CMD_LEAVE_PROGMODE_ISP, status);
}

// A write with a fixed time (erase by delay, fuse, lock): the time is waited, then RDY/BSY
// confirms the end. On a part without the poll instruction the fourth byte echoes the 00
// sent before it, which reads as ready.
static bool timed_write_done(uint8_t ms) {
  clock_wait_ms(ms);
  return target_wait_ready(WRITE_TIMEOUT_MS);
}

static void chip_erase(void) {
  uint8_t p[6];
  if (!read_params(CMD_CHIP_ERASE_ISP, p, 6) || !request_complete() ||
      !target_ready(CMD_CHIP_ERASE_ISP))
    return;
  uint8_t reply[4];
  target_instruction(&p[2], reply);
  // pollMethod 1 asks for RDY/BSY polling, 0 for the erase delay.
  bool done = p[1] == 1 ? target_wait_ready(WRITE_TIMEOUT_MS) : timed_write_done(p[0]);
  answer(CMD_CHIP_ERASE_ISP, done ? STATUS_CMD_OK : STATUS_RDY_BSY_TOUT);
}

// Serial programming instruction for byte i of a block starting at the loaded address.
static void memory_instruction(bool flash, uint8_t opcode, uint16_t i, uint8_t data,
                               uint8_t command[4]) {
  uint32_t at = flash ? address + i / 2 : address + i;
  if (flash && (i & 1)) opcode |= FLASH_HIGH_BYTE;
  command[0] = opcode;
  command[1] = (at >> 8) & 0xFF;
  command[2] = at & 0xFF;
  command[3] = data;
}

static void advance_address(bool flash, uint16_t count) {
  uint32_t step = flash ? count / 2 : count;
  address = (address & 0x80000000UL) | ((address + step) & 0x7FFFFFFFUL);
}

// Waits for a write to end: by value polling with read_command (NULL: none) until it reads
// value, else by RDY/BSY polling or the delay. False if the target never showed it done.
static bool write_done(const uint8_t *read_command, uint8_t value, bool busy_poll,
                       uint8_t delay_ms) {
  if (read_command) return target_wait_value(read_command, value, WRITE_TIMEOUT_MS);
  if (busy_poll) return target_wait_ready(WRITE_TIMEOUT_MS);
  clock_wait_ms(delay_ms);  // the part gives no sign of the end; the delay is all there is
  return true;
}

static void program_memory(uint8_t cmd) {
  const bool flash = cmd == CMD_PROGRAM_FLASH_ISP;
  uint8_t p[9];
  if (!read_params(cmd, p, 9)) return;
  const uint16_t count = (uint16_t)p[0] << 8 | p[1];
  const uint8_t mode = p[2], delay_ms = p[3], load_op = p[4], write_op = p[5], read_op = p[6];
  const uint8_t poll[2] = {p[7], p[8]};
  if (count > MAX_BLOCK || count != frame_remaining()) {
    if (request_complete()) answer(cmd, STATUS_CMD_FAILED);
    return;
  }
  uint8_t refusal = target_refusal();
  if (refusal != STATUS_CMD_OK) {
    if (request_complete()) answer(cmd, refusal);
    return;
  }
  uint8_t status = STATUS_CMD_OK;
  uint8_t command[4], reply[4];

  if (mode & MODE_PAGE) {
    // Flash pages are loaded into the target while the data arrives. Anything else waits for
    // the checksum: an opcode spoilt on the line could be a write of its own.
    const bool stream = flash && load_op == FLASH_LOAD_PAGE;
    if (flash) select_extended(address);
    int16_t poll_index = -1;
    uint16_t loaded = 0;
    for (uint16_t i = 0; i < count; i++) {
      if (!frame_next(&block[i])) break;
      if (block[i] != poll[0] && block[i] != poll[1]) poll_index = i;
      if (stream) {
        memory_instruction(flash, load_op, i, block[i], command);
        target_instruction(command, reply);
        loaded = i + 1;
      }
    }
    if (!request_complete()) {
      // The next page write, however short, would program what a rejected frame left in the
      // page buffer: load those bytes again as FF, which leaves a flash cell as it is.
      for (uint16_t i = 0; i < loaded; i++) {
        memory_instruction(flash, load_op, i, 0xFF, command);
        target_instruction(command, reply);
      }
      return;
    }
    for (uint16_t i = loaded; i < count; i++) {
      memory_instruction(flash, load_op, i, block[i], command);
      target_instruction(command, reply);
    }
    if ((mode & MODE_WRITE_PAGE) && count > 0) {
      memory_instruction(flash, write_op, 0, 0, command);
      target_instruction(command, reply);
      // A cell whose new value differs from the busy read-back values can be value polled.
      bool value_poll = (mode & MODE_PAGE_VALUE) && poll_index >= 0;
      uint16_t at = value_poll ? (uint16_t)poll_index : 0;
      if (value_poll) memory_instruction(flash, read_op, at, 0, command);
      // Answered at once: the host sends its next request while the chip writes, and the
      // firmware waits for the end before it reads that request. A write that never ends
      // fails the session's next target command and LEAVE.
      advance_address(flash, count);
      answer(cmd, STATUS_CMD_OK);
      if (!write_done(value_poll ? command : NULL, block[at], mode & MODE_PAGE_BUSY, delay_ms))
        write_failed = true;
      return;
    }
  } else {
    // Word or byte mode: every byte is a write of its own, so nothing runs before the
    // checksum is known. The block is bounded in time, and given up when the host sends
    // again (it no longer waits for this answer).
    for (uint16_t i = 0; i < count; i++)
      if (!frame_next(&block[i])) return;
    if (!request_complete()) return;
    clock_span span;
    clock_span_start(&span);
    for (uint16_t i = 0; i < count && status == STATUS_CMD_OK; i++) {
      if (serial_pending()) return;
      if (clock_span_over(&span, WORD_MODE_LIMIT_MS)) {
        status = STATUS_CMD_TOUT;
        break;
      }
      if (flash) select_extended(address + i / 2);
      memory_instruction(flash, load_op, i, block[i], command);
      target_instruction(command, reply);
      bool value_poll = (mode & MODE_WORD_VALUE) && block[i] != poll[0] && block[i] != poll[1];
      if (value_poll) memory_instruction(flash, read_op, i, 0, command);
      if (!write_done(value_poll ? command : NULL, block[i], mode & MODE_WORD_BUSY, delay_ms))
        status = STATUS_RDY_BSY_TOUT;
    }
  }
  advance_address(flash, count);
  answer(cmd, status);
}

static void read_memory(uint8_t cmd) {
  const bool flash = cmd == CMD_READ_FLASH_ISP;
  uint8_t p[3];
  if (!read_params(cmd, p, 3) || !request_complete()) return;
  const uint16_t count = (uint16_t)p[0] << 8 | p[1];
  if (count > MAX_BLOCK) {
    answer(cmd, STATUS_CMD_FAILED);
    return;
  }
  if (!target_ready(cmd)) return;
  // The answer goes out byte by byte while the next bytes are still being read.
  answer_begin(count + 3);
  answer_put(cmd);
  answer_put(STATUS_CMD_OK);
  // The instruction is built in place: this loop paces the answer whenever the SPI clock is
  // slower than the line.
  const bool extended = flash && (address & 0x80000000UL);
  const uint16_t start = (uint16_t)address;
  uint8_t command[4] = {p[2], 0, 0, 0}, reply[4];
  for (uint16_t i = 0; i < count; i++) {
    uint16_t cell = start + (flash ? i >> 1 : i);
    if (extended) select_extended(address + i / 2);
    command[0] = flash && (i & 1) ? p[2] | FLASH_HIGH_BYTE : p[2];
    command[1] = cell >> 8;
    command[2] = cell & 0xFF;
    target_instruction(command, reply);
    answer_put(reply[3]);
  }
  answer_put(STATUS_CMD_OK);
  answer_end();
  advance_address(flash, count);
}

// READ_FUSE, READ_LOCK, READ_SIGNATURE, READ_OSCCAL: one instruction, one byte back.
static void read_byte(uint8_t cmd) {
  uint8_t p[5];
  if (!read_params(cmd, p, 5) || !request_complete() || !target_ready(cmd)) return;
  answer_value(cmd, STATUS_CMD_OK, target_instruction_reply(&p[1], p[0]));
}

// PROGRAM_FUSE, PROGRAM_LOCK: the datasheet's write time, then RDY/BSY.
static void program_byte(uint8_t cmd) {
  uint8_t p[4];
  if (!read_params(cmd, p, 4) || !request_complete() || !target_ready(cmd)) return;
  uint8_t reply[4];
  target_instruction(p, reply);
  uint8_t status = timed_write_done(FUSE_WRITE_MS) ? STATUS_CMD_OK : STATUS_RDY_BSY_TOUT;
  answer_begin(3);
  answer_put(cmd);
  answer_put(status);
  answer_put(STATUS_CMD_OK);
  answer_end();
}

static void spi_multi(void) {
  uint8_t p[3];
  if (!read_params(CMD_SPI_MULTI, p, 3)) return;
  const uint8_t tx_count = p[0], rx_count = p[1], rx_start = p[2];
  if (frame_remaining() != tx_count) {
    if (request_complete()) answer(CMD_SPI_MULTI, STATUS_CMD_FAILED);
    return;
  }
  for (uint8_t i = 0; i < tx_count; i++)
    if (!frame_next(&block[i])) return;
  if (!request_complete() || !target_ready(CMD_SPI_MULTI)) return;
  // Clock as many bytes as it takes to send all of tx and to receive the bytes asked for;
  // missing tx bytes go out as 0.
  uint16_t total = (uint16_t)rx_start + rx_count;
  if (total < tx_count) total = tx_count;
  answer_begin(3 + rx_count);
  answer_put(CMD_SPI_MULTI);
  answer_put(STATUS_CMD_OK);
  for (uint16_t i = 0; i < total; i++) {
    uint8_t in = isp_transfer(i < tx_count ? block[i] : 0);
    if (i >= rx_start && i < (uint16_t)rx_start + rx_count) answer_put(in);
  }
  answer_put(STATUS_CMD_OK);
  answer_end();
}

void commands_run(uint8_t cmd) {
  switch (cmd) {
    case CMD_SIGN_ON:
      sign_on();
      break;
    case CMD_SET_PARAMETER:
    case CMD_GET_PARAMETER:
      parameter(cmd);
      break;
    case CMD_LOAD_ADDRESS:
      load_address();
      break;
    case CMD_ENTER_PROGMODE_ISP:
      enter_progmode();
      break;
    case CMD_LEAVE_PROGMODE_ISP:
      leave_progmode();
      break;
    case CMD_CHIP_ERASE_ISP:
      chip_erase();
      break;
    case CMD_PROGRAM_FLASH_ISP:
    case CMD_PROGRAM_EEPROM_ISP:
      program_memory(cmd);
      break;
    case CMD_READ_FLASH_ISP:
    case CMD_READ_EEPROM_ISP:
      read_memory(cmd);
      break;
    case CMD_PROGRAM_FUSE_ISP:
    case CMD_PROGRAM_LOCK_ISP:
      program_byte(cmd);
      break;
    case CMD_READ_FUSE_ISP:
    case CMD_READ_LOCK_ISP:
    case CMD_READ_SIGNATURE_ISP:
    case CMD_READ_OSCCAL_ISP:
      read_byte(cmd);
      break;
    case CMD_SPI_MULTI:
      spi_multi();
      break;
    case PROBE_COMMAND: {
      // Any other body under the probe's command byte is an unknown command, as before.
      const bool probe = probe_body_matches();
      if (request_complete()) {
        if (probe)
          probe_answer();
        else
          answer(cmd, STATUS_CMD_UNKNOWN);
      }
      break;
    }
    default:
      if (request_complete()) answer(cmd, STATUS_CMD_UNKNOWN);
      break;
  }
}
