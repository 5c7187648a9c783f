#include "arduino/pic16f/probe.h"

#include <avr/pgmspace.h>
#include <string.h>

#include "arduino/common/serial.h"

bool probe_is(const char *line) { return strcmp_P(line, PSTR("QF_FIRMWARE")) == 0; }

void probe_answer(void) {
  // The version goes up with every change a host may notice.
  serial_print_p(PSTR("QF pic16f 1.0"));
  serial_crlf();
}
