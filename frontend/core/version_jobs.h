// The avrdude version display: no dialog, a few lines in Messages.
#pragma once

#include "frontend/core/job_host.h"

namespace qf {

// Shows the lines of "avrdude --version" on standard error that name the version.
void ShowAvrdudeVersion(JobHost& host);

}  // namespace qf
