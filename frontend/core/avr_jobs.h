// The AVR jobs: flash write and read, fuse write and read, all through avrdude.
#pragma once

#include "frontend/core/job_host.h"

namespace qf {

void WriteAvrFlash(JobHost& host);
// Asks before overwriting an existing file; an empty file name does nothing.
void ReadAvrFlash(JobHost& host);

// Checks the ticked values, then writes them; the dialog's data are not changed.
void WriteFuses(JobHost& host);
// Reads the four bytes into the dialog's value fields.
void ReadFuses(JobHost& host);

}  // namespace qf
