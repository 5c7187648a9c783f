#include "frontend/core/device_tables.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "frontend/core/config_record.h"
#include "frontend/os/process_runner.h"

namespace qf {
namespace {

// The settings file stores indices into the tables, so what must never change is where an
// entry stands. These anchors are the indices the defaults and damaged-file repairs use, and
// the two ends of each table.
TEST(DeviceTables, StoredIndicesKeepTheirDevices) {
  const auto avr = BuildAvrDeviceList();
  ASSERT_EQ(avr.size(), kAvrDeviceCount);
  ASSERT_EQ(kAvrDeviceCount, 75u);
  EXPECT_EQ(avr.front(), "at90s1200");
  EXPECT_STREQ(kAvrDevices[0].PartId, "1200");
  EXPECT_EQ(avr[31], "atmega328p");
  EXPECT_STREQ(kAvrDevices[31].PartId, "m328p");
  EXPECT_EQ(kAvrAtmega328p, 31u);
  EXPECT_EQ(avr.back(), "at90usb82");
  EXPECT_STREQ(kAvrDevices[74].PartId, "usb82");

  const auto pic = BuildPicDeviceList();
  ASSERT_EQ(pic.size(), kPicDeviceCount);
  ASSERT_EQ(kPicDeviceCount, 24u);
  EXPECT_EQ(pic.front(), "pic12f629");
  EXPECT_EQ(pic[4], "pic16f84");
  EXPECT_EQ(pic[11], "pic16f628a");
  EXPECT_EQ(pic[22], "pic16f887a");
  EXPECT_EQ(kPicAutoDetect, 23u);
  EXPECT_STREQ(kPicDeviceNames[kPicAutoDetect], "auto-detect");
  EXPECT_EQ(pic.back(), "auto-detect");

  EXPECT_EQ(kDefaultFuseDevice, 31u);
  EXPECT_EQ(kDefaultAvrFlashDevice, 0u);
  EXPECT_EQ(kDefaultPicDevice, 23u);
}

// The rule for a new PIC: appended after auto-detect, which keeps stored index 23 and is shown
// last. Checked on a table two parts longer than today's.
TEST(DeviceTables, PicsAppendedAfterAutoDetectAreShownBeforeIt) {
  constexpr std::uint32_t kLonger = kPicDeviceCount + 2;
  std::vector<std::uint32_t> stored;
  for (std::uint32_t position = 0; position < kLonger; ++position) {
    stored.push_back(PicStoredIndex(position, kLonger));
    EXPECT_EQ(PicListPosition(stored.back(), kLonger), position);
  }
  std::vector<std::uint32_t> expected;
  for (std::uint32_t i = 0; i < kLonger; ++i) {
    if (i != kPicAutoDetect) expected.push_back(i);
  }
  expected.push_back(kPicAutoDetect);
  EXPECT_EQ(stored, expected);
  // Today's table: auto-detect is last, list position and stored index agree.
  for (std::uint32_t i = 0; i < kPicDeviceCount; ++i) {
    EXPECT_EQ(PicStoredIndex(i), i);
    EXPECT_EQ(PicListPosition(i), i);
  }
}

TEST(DeviceTables, IndicesOutsideTheTablesFallBack) {
  EXPECT_EQ(ValidAvrIndex(74, 31), 74u);
  EXPECT_EQ(ValidAvrIndex(75, 31), 31u);
  EXPECT_EQ(ValidAvrIndex(0xFFFFFFFF, 0), 0u);
  EXPECT_STREQ(AvrDeviceAt(1000, 31).PartId, "m328p");
  EXPECT_EQ(ValidPicIndex(23), 23u);
  EXPECT_EQ(ValidPicIndex(24), 23u);
}

#ifdef QF_AVRDUDE
// avrdude's own part list ("  m328p    = ATmega328P ..."): id -> name in lower case.
std::map<std::string, std::string> AvrdudeParts() {
  std::string output;
  RunProcess({QF_AVRDUDE, "-p", "?"}, OutputMode::Merged,
             [&output](std::string_view chunk) { output += chunk; });
  std::map<std::string, std::string> parts;
  std::size_t at = 0;
  while (at < output.size()) {
    std::size_t end = output.find('\n', at);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(at, end - at);
    at = end + 1;
    const std::size_t equals = line.find(" = ");
    if (line.rfind("  ", 0) != 0 || equals == std::string::npos) continue;
    const std::string id = line.substr(2, line.find(' ', 2) - 2);
    std::string name = line.substr(equals + 3);
    name = name.substr(0, name.find_first_of(" \t"));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    parts.emplace(id, name);
  }
  return parts;
}

// Every part id is one avrdude takes, and names the device the list shows.
TEST(DeviceTables, EveryAvrPartIsAvrdudes) {
  const auto parts = AvrdudeParts();
  ASSERT_GT(parts.size(), 100u) << "no part list from " << QF_AVRDUDE;
  for (const AvrDevice& device : kAvrDevices) {
    const auto part = parts.find(device.PartId);
    ASSERT_NE(part, parts.end()) << device.PartId << " is not an avrdude part";
    EXPECT_EQ(part->second, device.Name) << device.PartId;
  }
}
#endif

}  // namespace
}  // namespace qf
