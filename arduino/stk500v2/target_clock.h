// The SCK the target in the socket takes: found out from its clock fuses once it is in
// programming mode, and proven by reading the signature at both clocks.
#pragma once

#include <stdint.h>

// The phase (CPU cycles) every target is entered at: 20 us, 2.3 clocks of the 128 kHz
// oscillator 10 % slow. Slower targets (that oscillator divided by 8, a watch crystal) need a
// -B of their own, as before.
#define TARGET_ENTRY_PHASE 320u

// Reads the signature and the low fuse at the entry clock and sets the fastest SCK that
// target takes with margin: each phase more than 1.1 times 2 target clocks (3 from 12 MHz
// on) at the slowest clock its fuses allow. Parts whose fuses it does not know, and a clock
// that does not read the signature back, keep what SCK_DURATION alone gives, or the entry
// clock.
void target_clock_choose(void);
