/*
 * Checks the byte layout of the stored settings by decoding a record built by hand, encoding it
 * again and reading single offsets of the encoded defaults. Numbers take four bytes; a text is a
 * length byte followed by a field of fixed size. The later tests cover texts too long for their
 * field, the indices that select port path and clock option, and device indices outside their
 * tables.
 */
#include "frontend/core/config_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace qf {
namespace {

// A record laid out by hand at the documented offsets.
ConfigBytes HandMadeRecord() {
  // Starts all zero, so gaps and the unused tails of short texts are zero. The round trip compares
  // whole records and therefore needs the encoder to write zeros there too.
  ConfigBytes b{};
  // Lowest byte first: 66 at offset 4 becomes 42 00 00 00 in hex.
  auto u32 = [&b](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  // The length byte comes first: "e2" at 12 fills bytes 12 to 14, and the next text starts at 15.
  auto text = [&b](std::size_t at, const std::string& s) {
    b[at] = static_cast<std::uint8_t>(s.size());
    std::memcpy(&b[at + 1], s.data(), s.size());
  };
  u32(0, 0xDEADBEEF);  // list slot: meaningless
  u32(4, 66);
  u32(8, 0x0B);
  text(12, "e2");
  text(15, "D9");
  text(18, "FF");
  text(21, "3F");
  u32(28, 31);
  text(32, "/home/u/blink.hex");
  u32(292, 11);
  text(296, "/home/u/led.hex");
  // Falling values from 255 to 0 make a shifted or shortened copy of this block show up.
  for (int i = 0; i < 256; ++i) b[552 + i] = static_cast<std::uint8_t>(255 - i);
  text(808, " -B 10");
  u32(1064, 3);
  u32(1068, 2);
  text(1072, "/home/u/mcs.ihx");
  return b;
}

TEST(ConfigRecord, DecodesEveryFieldAtItsOffset) {
  const ConfigRecord r = DecodeConfigRecord(HandMadeRecord());
  EXPECT_EQ(r.Fuse.DeviceIndex, 66u);
  EXPECT_EQ(r.Fuse.FuseMask, 0x0Bu);
  EXPECT_EQ(r.Fuse.LowFuse, "e2");
  EXPECT_EQ(r.Fuse.HighFuse, "D9");
  EXPECT_EQ(r.Fuse.ExtFuse, "FF");
  EXPECT_EQ(r.Fuse.LockBits, "3F");
  EXPECT_EQ(r.AvrFlash.DeviceIndex, 31u);
  EXPECT_EQ(r.AvrFlash.FileName, "/home/u/blink.hex");
  EXPECT_EQ(r.Pic.DeviceIndex, 11u);
  EXPECT_EQ(r.Pic.FileName, "/home/u/led.hex");
  EXPECT_EQ(r.ReservedText[0], 255);
  EXPECT_EQ(r.ReservedText[255], 0);
  EXPECT_EQ(r.IspClockOption, " -B 10");
  EXPECT_EQ(r.PortIndex, 3);
  EXPECT_EQ(r.IspClockIndex, 2);
  EXPECT_EQ(r.McsFileName, "/home/u/mcs.ihx");
}

TEST(ConfigRecord, EncodeWritesTheSameBytesBackAndKeepsReservedText) {
  const ConfigBytes original = HandMadeRecord();
  ConfigBytes expected = original;
  std::memset(&expected[0], 0, 4);  // list slots are written as zero
  const ConfigBytes encoded = EncodeConfigRecord(DecodeConfigRecord(original));
  EXPECT_EQ(encoded, expected);
}

TEST(ConfigRecord, DefaultsEncodeAsDocumented) {
  const ConfigBytes b = EncodeConfigRecord(DefaultSettings().Record);
  EXPECT_EQ(b[4], 31);  // fuse dialog device: atmega328p
  EXPECT_EQ(b[8], 3);   // low and high fuse ticked
  EXPECT_EQ(b[12], 1);  // "0"
  EXPECT_EQ(b[13], '0');
  EXPECT_EQ(b[28], 0);    // flash dialog device: at90s1200
  EXPECT_EQ(b[292], 23);  // PIC device: auto-detect
  EXPECT_EQ(b[808], 5);   // " -B 1"
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[809]), 5), " -B 1");
  for (std::size_t i = 552; i < 808; ++i) ASSERT_EQ(b[i], 0) << i;
  EXPECT_EQ(b[1064], 0);
  EXPECT_EQ(b[1068], 0);
}

TEST(ConfigRecord, OverlongTextLengthIsCutToItsField) {
  ConfigBytes b = HandMadeRecord();
  // The length byte can't be trusted: taken as it stands, 200 would pull the fields that follow
  // into this text.
  b[12] = 200;  // a text[2] claiming 200 characters
  EXPECT_EQ(DecodeConfigRecord(b).Fuse.LowFuse.size(), 2u);
}

TEST(ConfigRecord, NamesAreStoredAsBytesAndNeverCutInsideACharacter) {
  std::string u200;
  // Two bytes per character, 400 in all, against a field of 255. Cutting at 255 would split the
  // 128th character, so 254 bytes stay; with the "x" in front, 255 bytes end exactly after a whole
  // one.
  for (int i = 0; i < 200; ++i) u200 += "\xC3\xBC";
  // (name as given, name as read back)
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/home/u/caf\xE9.hex", "/home/u/caf\xE9.hex"},
      {std::string("a\0b\xFF", 4), std::string("a\0b\xFF", 4)},
      {u200, u200.substr(0, 254)},  // 255 bytes would end in half a character
      {"x" + u200, ("x" + u200).substr(0, 255)},
  };
  for (const auto& [name, kept] : cases) {
    ConfigRecord r;
    r.AvrFlash.FileName = name;
    r.Pic.FileName = name;
    r.McsFileName = name;
    const ConfigRecord back = DecodeConfigRecord(EncodeConfigRecord(r));
    EXPECT_EQ(back.AvrFlash.FileName, kept);
    EXPECT_EQ(back.Pic.FileName, kept);
    EXPECT_EQ(back.McsFileName, kept);
  }
  ConfigRecord fuse;
  fuse.Fuse.LowFuse = "A\xC3\xBC";  // three bytes for a field of two
  EXPECT_EQ(DecodeConfigRecord(EncodeConfigRecord(fuse)).Fuse.LowFuse, "A");
}

TEST(ConfigRecord, ApplyPortAndClockFollowsTheIndices) {
  struct Case {
    int Port, Clock;
    const char* Path;
    const char* Option;
  };
  const Case cases[] = {
      {0, 0, "/dev/ttyUSB0", " -B 1"},
      {3, 2, "/dev/ttyACM0", " -B 10"},
      {6, 3, "/dev/ttyS0", " -B 20"},
      {5, 1, "/dev/ttyACM2", " -B 5"},
      {7, 4, "/dev/ttyUSB0", " -B 1"},  // outside the tables: the path stays, the clock is the
                                        // default
      {-1, -1, "/dev/ttyUSB0", " -B 1"},
  };
  for (const Case& c : cases) {
    // Fresh settings for each row, so a port index outside the table shows the default path and
    // not one left by the row before.
    Settings s = DefaultSettings();
    s.Record.PortIndex = c.Port;
    s.Record.IspClockIndex = c.Clock;
    ApplyPortAndClock(s);
    EXPECT_EQ(s.PortPath, c.Path) << c.Port;
    EXPECT_EQ(s.Record.IspClockOption, c.Option) << c.Clock;
  }
}

TEST(ConfigRecord, RepairDeviceIndicesFallsBackToDefaults) {
  ConfigRecord r;
  // 75 and 24 are the first indices past their tables, as 74 and 23 are still valid. Each repaired
  // index adds one entry to the result, hence three here and none for the good record.
  r.Fuse.DeviceIndex = 75;
  r.AvrFlash.DeviceIndex = 0xFFFFFFFF;
  r.Pic.DeviceIndex = 24;
  EXPECT_EQ(RepairDeviceIndices(r).size(), 3u);
  EXPECT_EQ(r.Fuse.DeviceIndex, 31u);
  EXPECT_EQ(r.AvrFlash.DeviceIndex, 0u);
  EXPECT_EQ(r.Pic.DeviceIndex, 23u);

  ConfigRecord good;
  good.Fuse.DeviceIndex = 74;
  good.Pic.DeviceIndex = 0;
  EXPECT_TRUE(RepairDeviceIndices(good).empty());
  EXPECT_EQ(good.Fuse.DeviceIndex, 74u);
}

}  // namespace
}  // namespace qf
