// Which chip is in the socket: each family's tool reads the chip's identity, and the dialog's
// device list is set to it where the list holds exactly one such part.
#pragma once

#include "frontend/core/job_host.h"

namespace qf {

// The AVR lists: the fuse dialog's (its clock -B 10) and the flash dialog's (the ISP clock set).
enum class AvrList { Fuses, Flash };

void IdentifyAvr(JobHost& host, AvrList list);
void IdentifyPic(JobHost& host);
// The MCS dialog has no list: the chip is named.
void IdentifyMcs(JobHost& host);

}  // namespace qf
