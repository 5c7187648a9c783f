// Devices as the programmer describes them, for the tests of what quillpic plans.
#pragma once

#include "quillpic/device_info.h"

namespace quillpic {

// A part with a calibration word (OSCCAL) at the end of program memory.
inline DeviceInfo Pic12f675() {
  DeviceInfo d;
  d.Name = "pic12f675";
  d.Program = AddressRange{0, 0x3FF};
  d.Config = AddressRange{0x2000, 0x2007};
  d.Data = AddressRange{0x2100, 0x217F};
  d.Reserved = AddressRange{0x3FF, 0x3FF};
  return d;
}

}  // namespace quillpic
