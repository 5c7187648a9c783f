// READBIN and WRITEBIN: words in length-prefixed packets, least significant byte first.
#pragma once

#include <stdbool.h>
#include <stdint.h>

// Sends OK and the words of first..last in packets of at most 32 words, then a zero length.
void binary_send(uint16_t first, uint16_t last);
// After the header's OK: takes packets until the zero length and answers each.
// keep_alive goes to the writes (see pic_program.h).
void binary_receive(uint16_t address, bool force, void (*keep_alive)(void));
