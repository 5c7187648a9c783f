// The firmware's HEX file is installed record by record by the front end, which wants plain
// data records: 16 bytes each from address 0 upwards, only the end record besides them.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

TEST(Mcs51Image, HexRecordsFollowTheInstallerLayout) {
  std::ifstream file(MCS51_FIRMWARE ".hex");
  ASSERT_TRUE(file.is_open());
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();  // avr-objcopy ends lines with CR LF; the installer writes its own ends
    }
    lines.push_back(line);
  }
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.back(), ":00000001FF");
  unsigned expectedAddress = 0;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    const std::string& line = lines[i];
    SCOPED_TRACE(line);
    ASSERT_EQ(line.find_first_not_of(":0123456789ABCDEF"), std::string::npos);  // upper case, no blanks
    ASSERT_GE(line.size(), 11u);
    std::vector<unsigned> bytes;
    for (std::size_t j = 1; j + 1 < line.size(); j += 2) {
      bytes.push_back(static_cast<unsigned>(std::stoul(line.substr(j, 2), nullptr, 16)));
    }
    ASSERT_EQ(bytes.size(), bytes[0] + 5u);
    unsigned sum = 0;
    for (unsigned byte : bytes) {
      sum += byte;
    }
    EXPECT_EQ(sum & 0xFF, 0u);
    EXPECT_EQ(bytes[3], 0x00u);  // data only, the end record is the last line
    EXPECT_EQ((bytes[1] << 8) | bytes[2], expectedAddress);
    if (i + 2 < lines.size()) {
      EXPECT_EQ(bytes[0], 16u);  // only the last data record may be shorter
    }
    expectedAddress += bytes[0];
  }
  EXPECT_LT(expectedAddress, 0x7000u);  // clear of the Uno's boot loader
}

}  // namespace
