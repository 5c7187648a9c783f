// The AVR jobs: flash write and read, fuse write and read, all through avrdude.
#pragma once

#include "frontend/core/job_host.h"

namespace qf {

void WriteAvrFlash(JobHost& host);
// Asks before overwriting an existing file; an empty file name does nothing.
void ReadAvrFlash(JobHost& host);

// Checks the ticked values, asks (the fuse guard), writes them and reads them back; the fields
// then hold what the chip holds.
void WriteFuses(JobHost& host);
// Reads the bytes the part has into the dialog's value fields, and says what they mean. When no
// chip answers, offers the rescue.
void ReadFuses(JobHost& host);
// Looks for the chip at ever slower ISP clocks, says at which it answered and what its fuses
// mean, and offers to write the factory fuses (through the guard) at that clock.
void RescueFuses(JobHost& host);

}  // namespace qf
