// Runs one STK500v2 request whose header has been read; cmd is the first body byte.
#pragma once

#include <stdint.h>

void commands_init(void);
void commands_run(uint8_t cmd);
