#include "arduino/mcs51/probe.h"

#include <avr/pgmspace.h>

#include "arduino/common/serial.h"

void probe_answer(void) {
  // The version goes up with every change a host may notice.
  serial_print_p(PSTR("QF mcs51 1.0"));
  serial_crlf();
}
