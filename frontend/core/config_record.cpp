/*
 * Converts the settings between their structures and the fixed record, and brings stored indices
 * back into range. Encoding and decoding share one table of offsets, so a change to a field has to
 * be made in both. Decoding limits text lengths but takes indices as they come, so the two repair
 * functions belong after it and before an index is used on a table. ApplyPortAndClock comes last,
 * since repairing the port index does not update PortPath.
 */
#include "frontend/core/config_record.h"

#include <algorithm>

#include "frontend/core/text_helpers.h"
#include "frontend/core/utf8.h"

namespace qf {

namespace {

// Field offsets of the record; the 4-byte list slots at 0, 24 and 288 carry nothing.
constexpr std::size_t kFuseDeviceIndex = 4;
constexpr std::size_t kFuseMask = 8;
// Each fuse text takes 3 bytes, one for the length and two for characters, hence the steps 12, 15,
// 18 and 21.
constexpr std::size_t kLowFuse = 12;
constexpr std::size_t kHighFuse = 15;
constexpr std::size_t kExtFuse = 18;
constexpr std::size_t kLockBits = 21;
constexpr std::size_t kAvrDeviceIndex = 28;
constexpr std::size_t kAvrFileName = 32;
constexpr std::size_t kPicDeviceIndex = 292;
constexpr std::size_t kPicFileName = 296;
constexpr std::size_t kReservedText = 552;
constexpr std::size_t kIspClockOption = 808;
constexpr std::size_t kPortIndex = 1064;
constexpr std::size_t kIspClockIndex = 1068;
constexpr std::size_t kMcsFileName = 1072;
// The last field has to end exactly with the record: 1072 + 1 + 255 = 1328. An offset moved
// without its neighbours is not caught unless this last one is wrong.
static_assert(kMcsFileName + 1 + kMaxTextLength == kConfigRecordSize);

void PutU32(ConfigBytes& bytes, std::size_t at, std::uint32_t value) {
  // Shifting puts the lowest byte first whatever the machine's own order: 0x01020304 is stored as
  // 04 03 02 01.
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t GetU32(std::span<const std::uint8_t, kConfigRecordSize> bytes, std::size_t at) {
  std::uint32_t value = 0;
  // The byte is widened before the shift. As a plain int, a byte of 0x80 or more shifted by 24
  // would run into the sign bit.
  for (int i = 0; i < 4; ++i) value |= std::uint32_t{bytes[at + i]} << (8 * i);
  return value;
}

// A text[N] field: one length byte, then N character bytes. A longer text loses its end, never
// part of a character: a cut character would make the name unreadable at the next start.
void PutText(ConfigBytes& bytes, std::size_t at, std::size_t capacity, const std::string& text) {
  // The capacity must not exceed 255, since the length has to fit in one byte. The fuse fields
  // pass 2 and the long texts kMaxTextLength.
  const std::size_t length = CutAtCharacter(text, capacity).size();
  bytes[at] = static_cast<std::uint8_t>(length);
  // Bytes after the text are not written. They are zero because EncodeConfigRecord starts from a
  // cleared array.
  std::copy_n(text.begin(), length, bytes.begin() + at + 1);
}

std::string GetText(std::span<const std::uint8_t, kConfigRecordSize> bytes, std::size_t at,
                    std::size_t capacity) {
  // A damaged length byte of 200 in a fuse field counts as 2, so reading stays within the field
  // and, for the last field, within the record.
  const std::size_t length = std::min<std::size_t>(bytes[at], capacity);
  return std::string(bytes.begin() + at + 1, bytes.begin() + at + 1 + length);
}

}  // namespace

Settings DefaultSettings() {
  Settings settings;
  // The structures already start with default values; this call derives the clock text and port
  // path from the default indices.
  ApplyPortAndClock(settings);
  return settings;
}

void ApplyPortAndClock(Settings& settings) {
  const ConfigRecord& r = settings.Record;
  const bool clockInTable =
      r.IspClockIndex >= 0 && r.IspClockIndex < static_cast<int>(kIspClockOptions.size());
  // An index outside the table selects entry 0 for the text, but the stored index itself keeps its
  // value. RepairPortAndClock is what resets it.
  settings.Record.IspClockOption = kIspClockOptions[clockInTable ? r.IspClockIndex : 0];
  if (r.PortIndex >= 0 && r.PortIndex < static_cast<int>(kPortPaths.size())) {
    settings.PortPath = kPortPaths[r.PortIndex];
  }
}

ConfigBytes EncodeConfigRecord(const ConfigRecord& r) {
  // Starts as all zeros, so the unused list slots and the tails of short texts have the same
  // content on every save.
  ConfigBytes bytes{};
  PutU32(bytes, kFuseDeviceIndex, r.Fuse.DeviceIndex);
  PutU32(bytes, kFuseMask, r.Fuse.FuseMask);
  PutText(bytes, kLowFuse, kFuseTextLength, r.Fuse.LowFuse);
  PutText(bytes, kHighFuse, kFuseTextLength, r.Fuse.HighFuse);
  PutText(bytes, kExtFuse, kFuseTextLength, r.Fuse.ExtFuse);
  PutText(bytes, kLockBits, kFuseTextLength, r.Fuse.LockBits);
  PutU32(bytes, kAvrDeviceIndex, r.AvrFlash.DeviceIndex);
  PutText(bytes, kAvrFileName, kMaxTextLength, r.AvrFlash.FileName);
  PutU32(bytes, kPicDeviceIndex, r.Pic.DeviceIndex);
  PutText(bytes, kPicFileName, kMaxTextLength, r.Pic.FileName);
  // Copied as 256 raw bytes, not as a length and a text, so whatever was read goes back unchanged.
  std::copy(r.ReservedText.begin(), r.ReservedText.end(), bytes.begin() + kReservedText);
  PutText(bytes, kIspClockOption, kMaxTextLength, r.IspClockOption);
  // The cast keeps the bit pattern: -1 is stored as four FF bytes, and the cast back in
  // DecodeConfigRecord gives -1 again.
  PutU32(bytes, kPortIndex, static_cast<std::uint32_t>(r.PortIndex));
  PutU32(bytes, kIspClockIndex, static_cast<std::uint32_t>(r.IspClockIndex));
  PutText(bytes, kMcsFileName, kMaxTextLength, r.McsFileName);
  return bytes;
}

ConfigRecord DecodeConfigRecord(std::span<const std::uint8_t, kConfigRecordSize> bytes) {
  ConfigRecord r;
  r.Fuse.DeviceIndex = GetU32(bytes, kFuseDeviceIndex);
  r.Fuse.FuseMask = GetU32(bytes, kFuseMask);
  r.Fuse.LowFuse = GetText(bytes, kLowFuse, kFuseTextLength);
  r.Fuse.HighFuse = GetText(bytes, kHighFuse, kFuseTextLength);
  r.Fuse.ExtFuse = GetText(bytes, kExtFuse, kFuseTextLength);
  r.Fuse.LockBits = GetText(bytes, kLockBits, kFuseTextLength);
  r.AvrFlash.DeviceIndex = GetU32(bytes, kAvrDeviceIndex);
  r.AvrFlash.FileName = GetText(bytes, kAvrFileName, kMaxTextLength);
  r.Pic.DeviceIndex = GetU32(bytes, kPicDeviceIndex);
  r.Pic.FileName = GetText(bytes, kPicFileName, kMaxTextLength);
  std::copy_n(bytes.begin() + kReservedText, r.ReservedText.size(), r.ReservedText.begin());
  r.IspClockOption = GetText(bytes, kIspClockOption, kMaxTextLength);
  r.PortIndex = static_cast<std::int32_t>(GetU32(bytes, kPortIndex));
  r.IspClockIndex = static_cast<std::int32_t>(GetU32(bytes, kIspClockIndex));
  r.McsFileName = GetText(bytes, kMcsFileName, kMaxTextLength);
  return r;
}

std::vector<std::string> RepairDeviceIndices(ConfigRecord& r) {
  std::vector<std::string> notes;
  auto repair = [&notes](std::uint32_t& index, std::uint32_t count, std::uint32_t fallback,
                         const char* what) {
    // The count itself is already out of range: with 75 devices, 74 is kept and 75 is replaced.
    if (index < count) return;
    // The note is made before the reset, because it quotes the bad value.
    notes.push_back(std::string("Settings: stored ") + what + " " + std::to_string(index) +
                    " is out of range; the default is used");
    index = fallback;
  };
  repair(r.Fuse.DeviceIndex, kAvrDeviceCount, kDefaultFuseDevice, "fuse dialog device");
  repair(r.AvrFlash.DeviceIndex, kAvrDeviceCount, kDefaultAvrFlashDevice, "AVR flash device");
  repair(r.Pic.DeviceIndex, kPicDeviceCount, kDefaultPicDevice, "PIC device");
  return notes;
}

// These indices are signed, so a negative value has to be ruled out as well as one past the end.
// Without that test it would be used to index the tables below.
std::vector<std::string> RepairPortAndClock(ConfigRecord& r) {
  std::vector<std::string> notes;
  if (r.PortIndex < 0 || r.PortIndex >= static_cast<int>(kPortPaths.size())) {
    notes.push_back("Settings: stored port index " + std::to_string(r.PortIndex) +
                    " is out of range; the default " + std::string(kPortPaths[0]) + " is used");
    r.PortIndex = 0;
  }
  if (r.IspClockIndex < 0 || r.IspClockIndex >= static_cast<int>(kIspClockOptions.size())) {
    // No blank follows "default" because the clock option brings its own, as in " -B 1".
    notes.push_back("Settings: stored ISP clock index " + std::to_string(r.IspClockIndex) +
                    " is out of range; the default" + std::string(kIspClockOptions[0]) +
                    " is used");
    r.IspClockIndex = 0;
  }
  // Only the table's entry for the index is ever used; whatever the file held goes.
  r.IspClockOption = kIspClockOptions[r.IspClockIndex];
  return notes;
}

}  // namespace qf
