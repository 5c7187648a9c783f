// The quillforge probe: the line QF_FIRMWARE asks which firmware this is. The host sends it
// as CR, QF_FIRMWARE, CR LF: the first CR ends whatever half line stray bytes left (that line
// is answered and read by the host), so the probe itself is never glued to one.
#pragma once

#include <stdbool.h>

// True for the probe's line (already upper-cased and trimmed).
bool probe_is(const char *line);

// Sends "QF pic16f <version>" and CR LF.
void probe_answer(void);
