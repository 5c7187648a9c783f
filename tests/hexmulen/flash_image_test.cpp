/*
 * Checks both directions of the Intel HEX code: text into a 64 KiB image through LoadHexText, and
 * bytes into text through SaveHexText. The load cases compare the non-zero cells and the last
 * address, the error cases the line and message, and the final test feeds saved text back into the
 * loader.
 */
#include "hexmulen/flash_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace hexmulen {
namespace {

struct LoadCase {
  const char* Name;
  std::string Text;
  // Since untouched cells read as zero too, a data byte of 00 cannot be listed:
  // SixteenBytesThenEnd starts at address 0 but its map starts at 1.
  std::map<unsigned, std::uint8_t> Bytes;  // every non-zero cell expected
  std::optional<std::uint16_t> Last;
  friend void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.Name; }
};

class HexLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(HexLoad, FillsImageAndLastAddress) {
  const LoadCase& c = GetParam();
  FlashImage image;
  ASSERT_EQ(LoadHexText(c.Text, image), std::nullopt);
  std::map<unsigned, std::uint8_t> filled;
  for (unsigned a = 0; a < FlashImage::kSize; ++a) {
    if (image.Bytes[a] != 0) filled[a] = image.Bytes[a];
  }
  EXPECT_EQ(filled, c.Bytes);
  // This is the highest address filled, not the one filled last: the wrapping record ends at
  // 0x0001 and still expects 0xFFFF.
  EXPECT_EQ(image.LastAddress, c.Last);
}

// A record has 9 characters before its data (colon, count, address, type) and 2 of checksum after
// it, so one data byte needs 13. The checksum is not verified: the wrapping record carries 00
// where its sum calls for CE, and it must load.
INSTANTIATE_TEST_SUITE_P(
    Records, HexLoad,
    ::testing::Values(
        LoadCase{"SixteenBytesThenEnd",
                 ":10000000000102030405060708090A0B0C0D0E0F78\n:00000001FF\n",
                 {{1, 1},
                  {2, 2},
                  {3, 3},
                  {4, 4},
                  {5, 5},
                  {6, 6},
                  {7, 7},
                  {8, 8},
                  {9, 9},
                  {10, 10},
                  {11, 11},
                  {12, 12},
                  {13, 13},
                  {14, 14},
                  {15, 15}},
                 0x000F},
        LoadCase{"FourBytesAt0100",
                 ":04010000DEADBEEFC3\n:00000001FF\n",
                 {{0x100, 0xDE}, {0x101, 0xAD}, {0x102, 0xBE}, {0x103, 0xEF}},
                 0x0103},
        // The byte count field is not consulted: the line length decides.
        LoadCase{"CountSaysMoreThanTheLineHolds",
                 ":1000000011223344556677889C\n",
                 {{0, 0x11},
                  {1, 0x22},
                  {2, 0x33},
                  {3, 0x44},
                  {4, 0x55},
                  {5, 0x66},
                  {6, 0x77},
                  {7, 0x88}},
                 0x0007},
        LoadCase{"LowerCaseAndCrLf",
                 ":02001000abcd74\r\n:00000001ff\r\n",
                 {{0x10, 0xAB}, {0x11, 0xCD}},
                 0x0011},
        LoadCase{
            "LoneCrEndsLines", ":0100000011EE\r:0100010022DC\r", {{0, 0x11}, {1, 0x22}}, 0x0001},
        LoadCase{
            "DataAfterEndRecordCounts", ":00000001FF\n:0100200055AA\n", {{0x20, 0x55}}, 0x0020},
        LoadCase{
            "LaterRecordWins", ":020000001122CB\n:0100010099FF\n", {{0, 0x11}, {1, 0x99}}, 0x0001},
        LoadCase{
            "OtherTypesAndTextSkipped",
            "; comment\n\n:020000040001F9\n:0400000300001234B3\nxx:0100000011EE\n:0100050077AA\n",
            {{5, 0x77}},
            0x0005},
        // Fewer than 13 characters hold no data byte.
        LoadCase{"ShortRecordsGiveNothing", ":0100000011\n:01000000\n:\n", {}, std::nullopt},
        LoadCase{"WrapsFromFFFFToZero",
                 ":03FFFF00AABBCC00\n",
                 {{0xFFFF, 0xAA}, {0, 0xBB}, {1, 0xCC}},
                 0xFFFF}),
    [](const auto& info) { return std::string(info.param.Name); });

// Lines count from 1. The cases with a space guard against number parsing that skips leading
// blanks, as strtoul does: " 000" must not pass as address 0.
TEST(HexLoadErrors, NonHexDigitsAreRefusedWithTheirLine) {
  struct Case {
    std::string Text;
    std::size_t Line;
    std::string Message;
  };
  for (const Case& c :
       {Case{":0100000011EE\n:02000200G1FFAA\n", 2, "\"G1\" is not a hexadecimal byte"},
        Case{":01 0000011EE\n", 1, "\" 000\" is not a hexadecimal address"},
        Case{":0300000011 2233CC\n", 1, "\" 2\" is not a hexadecimal byte"}}) {
    FlashImage image;
    const auto error = LoadHexText(c.Text, image);
    ASSERT_TRUE(error.has_value()) << c.Text;
    EXPECT_EQ(error->Line, c.Line);
    EXPECT_EQ(error->Message, c.Message);
  }
}

TEST(HexSave, SixteenByteRecordsEndRecordAndEmptyLine) {
  std::vector<std::uint8_t> bytes(32);
  // Multiplying by 17 gives 00, 11, 22 up to FF, then 10, 21 and so on. The first record sums to
  // 0x10 + 0x7F8 = 0x808, hence its checksum F8.
  for (unsigned i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 17);
  bytes[31] = 0xFF;
  EXPECT_EQ(SaveHexText(bytes),
            ":1000000000112233445566778899AABBCCDDEEFFF8\n"
            ":10001000102132435465768798A9BACBDCEDFEFFF8\n"
            ":00000001FF\n\n");
}

TEST(HexSave, ReadsBackToTheSameBytes) {
  std::vector<std::uint8_t> bytes(0x3000);
  // Adding the high part of the address makes neighbouring 256-byte blocks differ, as i * 7 alone
  // repeats after 256: address 0x000 holds 00 and 0x100 holds 01. A block stored at its
  // neighbour's place would show.
  for (unsigned i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
  const std::string text = SaveHexText(bytes);
  // 0x3000 bytes make 0x300 records of 16; the end record and the empty line add two more line
  // ends.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 0x300 + 2);
  FlashImage image;
  ASSERT_EQ(LoadHexText(text, image), std::nullopt);
  EXPECT_EQ(image.LastAddress, 0x2FFF);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), image.Bytes.begin()));
}

}  // namespace
}  // namespace hexmulen
