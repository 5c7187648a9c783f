// What the programmer tells about the chip in its socket (the key/value lines of its DEVICE
// and SETDEVICE replies), and how the device to work with is chosen from them and -d.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillpic {

// Inclusive range of word addresses.
struct AddressRange {
  std::uint32_t First = 0;
  std::uint32_t Last = 0;
  std::uint32_t Size() const { return Last - First + 1; }
  bool Contains(std::uint32_t address) const { return address >= First && address <= Last; }
  bool operator==(const AddressRange&) const = default;
};

// Key and value of each "Key: value" line, in the order received.
using DeviceFields = std::vector<std::pair<std::string, std::string>>;

DeviceFields ParseDeviceFields(const std::vector<std::string>& lines);
// The value of `key` (keys are case-sensitive), if present.
std::optional<std::string> FieldValue(const DeviceFields& fields, const std::string& key);

struct DeviceInfo {
  std::string Name;
  std::optional<AddressRange> Program;
  std::optional<AddressRange> Config;
  std::optional<AddressRange> Data;
  std::optional<AddressRange> Reserved;
  int ProgramBits = 14;
  int DataBits = 8;

  std::uint16_t ProgramOnes() const { return static_cast<std::uint16_t>((1u << ProgramBits) - 1); }
  std::uint16_t DataOnes() const { return static_cast<std::uint16_t>((1u << DataBits) - 1); }
  std::uint32_t ProgramWords() const { return Program ? Program->Size() : 0; }
  // Bytes of data memory: its words times the bits each holds.
  std::uint32_t DataBytes() const {
    return Data ? Data->Size() * static_cast<std::uint32_t>(DataBits) / 8 : 0;
  }
};

// The device's description, or nothing when a range or a bit count is malformed. `fallbackName`
// names a device whose reply carries no DeviceName.
std::optional<DeviceInfo> DeviceFromFields(const DeviceFields& fields,
                                           const std::string& fallbackName);

// kRefuseMismatch: the socket holds another identified chip than -d names.
enum class DeviceAction { kUseDeviceReply, kAskSetDevice, kRefuse, kRefuseMismatch };

// What to do after DEVICE, given its reply and the -d value.
struct DeviceChoice {
  DeviceAction Action = DeviceAction::kRefuse;
  std::string Message;  // the line for the user when refusing (device text already made printable)
};

// `deviceOk` says whether DEVICE was answered OK; `wanted` is -d ("" or "auto" for auto-detect).
DeviceChoice ChooseDevice(bool deviceOk, const DeviceFields& fields, const std::string& wanted);

bool IsAutoDetect(const std::string& wanted);

// Device names of a DEVICES listing: separated by commas and blanks, in the order given.
std::vector<std::string> ParseDeviceList(const std::vector<std::string>& lines);

}  // namespace quillpic
