// The quillforge probe: a request that asks which firmware this is. Its frame is
// 1B 51 00 03 0E 7D 51 46 2D (command 7D, then "QF"); no ASCII digit and no byte the other
// firmwares act on, so it is harmless when one of them runs at this speed.
#pragma once

#include <stdbool.h>

#define PROBE_COMMAND 0x7D

// Takes the rest of the probe's body; true if it is the probe's ("QF", nothing more).
bool probe_body_matches(void);

// Answers the probe: 7D, STATUS_CMD_OK, then "stk500v2 <version>".
void probe_answer(void);
