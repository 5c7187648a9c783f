#pragma once

#include "shell/job_host.h"

namespace qf {

// Shows the lines of "avrdude --version" on standard error that name the version.
void ShowAvrdudeVersion(JobHost& host);

}  // namespace qf
