// File selection and the overwrite question, shared by the three flash dialogs.
#pragma once

#include <string>

#include "frontend/core/job_host.h"

namespace qf {

// Lets the user pick a HEX file, starting in the directory of the current one. A cancelled
// selection leaves fileName as it was; the working directory is always restored.
void SelectHexFileInto(JobHost& host, std::string& fileName);

// Before a read into fileName: false when nothing is to be done, because the name is empty or
// the user did not agree to overwrite the existing file.
bool MayReadInto(JobHost& host, const std::string& fileName);

}  // namespace qf
