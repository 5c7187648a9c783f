// STK500v2 message framing: 1B, sequence, size (2 bytes, MSB first), 0E, body, XOR checksum.
//
// A request is read as a stream: frame_begin() takes the header, frame_next() hands out body
// bytes as they arrive, frame_end() reads the rest and checks the checksum. That lets a
// program command load the target's page buffer while its data is still on the line; the
// page is only written once the checksum is known to be good.
#pragma once

#include <stdbool.h>
#include <stdint.h>

// The largest body accepted; avrdude's largest is 266 (a 256-byte page and its parameters).
#define FRAME_MAX_BODY 275u

// Waits for a well-formed header (start byte, token, size 1..FRAME_MAX_BODY). Anything else,
// including a header cut off for longer than the byte timeout, is dropped and the search goes
// on at the next start byte. False if no header came within about a second.
bool frame_begin(void);

// Body length announced by the header of the current request.
uint16_t frame_size(void);

// Body bytes not yet taken with frame_next().
uint16_t frame_remaining(void);

// Next body byte; false at the end of the body or when the line went quiet (the request is
// then lost and must not be answered).
bool frame_next(uint8_t *byte);

typedef enum { FRAME_GOOD, FRAME_BAD_CHECKSUM, FRAME_CUT_OFF } frame_result;

// Skips the body bytes not taken and reads the checksum.
frame_result frame_end(void);

// Answer of the current request, same sequence number: answer_begin(body size), then exactly
// that many answer_put(), then answer_end().
void answer_begin(uint16_t size);
void answer_put(uint8_t byte);
void answer_end(void);
