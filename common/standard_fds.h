// Makes sure descriptors 0, 1 and 2 are open before a program opens anything else. A program
// started with one of them closed would otherwise get its serial port or file as that number,
// and its own messages would go there.
#pragma once

namespace qf {

// Opens /dev/null on each of 0, 1 and 2 that is closed; false when that was not possible.
bool EnsureStandardDescriptors();

}  // namespace qf
