// The three signature bytes of every AVR part of the device list, as avrdude knows them: what
// an identification of the chip in the socket is looked up in.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "frontend/core/device_tables.h"

namespace qf {

using AvrSignature = std::array<std::uint8_t, 3>;

struct AvrSignatureRow {
  const char* PartId;
  AvrSignature Bytes;
};

// One row per part, in the order of kAvrDevices.
extern const std::array<AvrSignatureRow, kAvrDeviceCount> kAvrSignatures;

// The device indices of the parts with this signature, in table order: none, one, or two where
// parts differ only in what ISP cannot see (pwm2/pwm3, usb646/usb647, ...).
std::vector<std::uint32_t> AvrPartsWithSignature(const AvrSignature& signature);

}  // namespace qf
