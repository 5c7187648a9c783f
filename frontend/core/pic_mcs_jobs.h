// The PIC jobs through ardpicprog, and the MCS-51 write through our flasher.
#pragma once

#include "frontend/core/job_host.h"

namespace qf {

void WritePic(JobHost& host);
// Asks before overwriting an existing file; an empty file name does nothing.
void ReadPic(JobHost& host);
void WriteMcs(JobHost& host);

}  // namespace qf
