// Runs one STK500v2 request whose header has been read; cmd is the first body byte.
#pragma once

#include <stdint.h>

void commands_init(void);
void commands_run(uint8_t cmd);

// The host has sent no request for a while: a session in programming mode lets go of the
// target's lines (and takes them again at its next target command).
void commands_silence(void);
