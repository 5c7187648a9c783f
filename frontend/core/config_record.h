// The settings record: every choice the user makes, kept in one 1328-byte record on disk.
// The byte layout is fixed (little-endian, no padding) and is encoded field by field, so the
// file stays readable by every build of the program.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/core/device_tables.h"

namespace qf {

inline constexpr std::size_t kConfigRecordSize = 1328;
using ConfigBytes = std::array<std::uint8_t, kConfigRecordSize>;

// Bytes a fuse value field holds.
inline constexpr std::size_t kFuseTextLength = 2;

inline constexpr std::uint32_t kDefaultFuseDevice = kAvrAtmega328p;
inline constexpr std::uint32_t kDefaultAvrFlashDevice = 0;  // at90s1200
inline constexpr std::uint32_t kDefaultPicDevice = kPicAutoDetect;

// The port dialog shows these without "/dev/", the clock dialog the options without their
// leading blank.
inline constexpr std::string_view kPortDirectory = "/dev/";
inline constexpr std::array<std::string_view, 7> kPortPaths = {
    "/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB2", "/dev/ttyACM0",
    "/dev/ttyACM1", "/dev/ttyACM2", "/dev/ttyS0"};
inline constexpr std::array<std::string_view, 4> kIspClockOptions = {" -B 1", " -B 5", " -B 10",
                                                                     " -B 20"};

struct FuseDialogData {
  std::uint32_t DeviceIndex = kDefaultFuseDevice;
  std::uint32_t FuseMask = 3;  // bit 0 low, 1 high, 2 extended, 3 lock
  std::string LowFuse = "0";
  std::string HighFuse = "0";
  std::string ExtFuse = "0";
  std::string LockBits = "0";
};

struct AvrFlashDialogData {
  std::uint32_t DeviceIndex = kDefaultAvrFlashDevice;
  std::string FileName;
};

struct PicDialogState {
  std::uint32_t DeviceIndex = kDefaultPicDevice;
  std::string FileName;
};

struct ConfigRecord {
  FuseDialogData Fuse;
  AvrFlashDialogData AvrFlash;
  PicDialogState Pic;
  std::array<std::uint8_t, 256> ReservedText{};  // unused; written back exactly as read
  std::string IspClockOption{kIspClockOptions[0]};
  std::int32_t PortIndex = 0;
  std::int32_t IspClockIndex = 0;
  std::string McsFileName;
};

// The live settings: the stored record and the port path derived from it.
struct Settings {
  ConfigRecord Record;
  std::string PortPath{kPortPaths[0]};
};

// Defaults of every field, with the derived texts in step.
Settings DefaultSettings();

// Brings IspClockOption and PortPath in step with their indices. A clock index outside its
// table gives the default clock: the stored text never reaches a tool. A port index outside its
// table leaves PortPath as it is.
void ApplyPortAndClock(Settings& settings);

ConfigBytes EncodeConfigRecord(const ConfigRecord& record);
// Reads the first kConfigRecordSize bytes; a text length beyond its field is cut to the field.
ConfigRecord DecodeConfigRecord(std::span<const std::uint8_t, kConfigRecordSize> bytes);

// A damaged file can hold device indices outside the tables. Each one is reset to its field's
// default; the returned lines say which.
std::vector<std::string> RepairDeviceIndices(ConfigRecord& record);

// The same for the port and clock indices; the texts derived from them follow.
std::vector<std::string> RepairPortAndClock(ConfigRecord& record);

}  // namespace qf
