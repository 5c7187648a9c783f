// Verify in each flash dialog: the chip compared with the dialog's file, said equal or with the
// first address where they differ. Nothing is written.
#pragma once

#include "frontend/core/job_host.h"

namespace qf {

void VerifyAvrFlash(JobHost& host);
void VerifyPic(JobHost& host);
void VerifyMcs(JobHost& host);

}  // namespace qf
