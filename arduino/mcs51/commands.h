// The flasher's exchange: single-character commands, each run to its end, and the session
// that decides which of them may touch the chip. README.md describes the exchange.
#pragma once

#include <stdint.h>

void commands_init(void);
// The next command character; -1 once the session's gap, or outside a session the idle
// release time, has passed without one (both counted from the end of the last command).
int16_t commands_next(void);
void commands_run(uint8_t command);
// No command came in time: the session ends and a chip left in programming mode runs.
void commands_silence(void);
