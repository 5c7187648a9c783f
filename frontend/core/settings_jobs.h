// After the port or the ISP clock was chosen: bring the derived texts in step and report them.
#pragma once

#include "frontend/core/job_host.h"

namespace qf {

// Leaves its report in the log without opening a closed Messages window.
void ReportPortSetting(JobHost& host);
void ReportIspClockSetting(JobHost& host);

}  // namespace qf
