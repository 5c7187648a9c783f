// HEX files as PIC words: reading (records, errors with their line), writing, and what a
// read saves.
#include <gtest/gtest.h>

#include "quillpic/pic_hex.h"

namespace quillpic {
namespace {

// A parse error is reported as a non-fatal failure with its line and reason, and an empty image
// comes back. The caller's comparison then still runs, where std::get on the wrong alternative
// would throw.
WordImage Parsed(const std::string& text) {
  auto parsed = ParsePicHex(text);
  if (const auto* error = std::get_if<HexError>(&parsed)) {
    ADD_FAILURE() << "line " << error->Line << ": " << error->Reason;
    return {};
  }
  return std::get<WordImage>(parsed);
}

TEST(PicHex, ReadsWordsLowByteFirst) {
  // Program words 0 and 1, config 0x2007 at byte 0x400E, EEPROM byte 0 at byte 0x4200, a
  // segment-based record, records 03 and 05 ignored, CRLF and blank lines allowed.
  const std::string text =
      ":0400000083168312CE\r\n"
      "\n"
      ":02400E00F03F81\n"
      ":02420000AB0011\n"
      ":0400000300001000E9\n"
      ":020000021000EC\n"
      ":020000003410BA\n"
      ":04000005000000F007\n"
      ":00000001FF\n"
      "anything after the end is not read\n";
  EXPECT_EQ(Parsed(text), (WordImage{{0x0000, 0x1683},
                                     {0x0001, 0x1283},
                                     {0x2007, 0x3FF0},
                                     {0x2100, 0x00AB},
                                     {0x8000, 0x1034}}));
}

// The first base, 0x0001, puts offset 0x0010 at byte 0x10010, which is word 0x8008. The second
// base returns to 0; word 1 is then written as 0x0002 and again as 0x00AA, and the later record
// must win.
TEST(PicHex, ExtendedLinearAddressesAndLaterWordsWin) {
  const std::string text =
      ":020000040001F9\n"
      ":020010003412A8\n"
      ":020000040000FA\n"
      ":0400000001000200F9\n"
      ":02000200AA0052\n"
      ":00000001FF\n";
  EXPECT_EQ(Parsed(text), (WordImage{{0x8008, 0x1234}, {0x0000, 0x0001}, {0x0001, 0x00AA}}));
}

TEST(PicHex, ErrorsNameTheLine) {
  const std::pair<const char*, HexError> cases[] = {
      {":0400000083168312CF\n:00000001FF\n", {1, "checksum mismatch"}},
      {"\n:00000001FF extra\n", {2, "the record holds a character that is not a hex digit"}},
      {"0400000083168312CC\n", {1, "a record must start with ':'"}},
      {":0400000083168312\n", {1, "the byte count does not match the record's length"}},
      {":03000000831683E1\n:00000001FF\n",
       {1, "a data record must hold whole 16-bit words at an even address"}},
      {":02000100831664\n:00000001FF\n",
       {1, "a data record must hold whole 16-bit words at an even address"}},
      {":0100000401FA\n", {1, "an extended address record must hold 2 bytes"}},
      {":00000006FA\n", {1, "unknown record type 6"}},
      {":0400000083168312CE\n", {0, "no end-of-file record (the file is cut short)"}},
      {"", {0, "no end-of-file record (the file is cut short)"}},
      {":0\n", {1, "the record is too short or has an odd number of digits"}},
      // Addresses never wrap: a record that runs past the top of the 4 GiB space.
      {":02000004FFFFFC\n:04FFFE0001020304F5\n:00000001FF\n",
       {2, "the record runs past the end of the address space"}},
  };
  for (const auto& [text, expected] : cases) {
    const auto parsed = ParsePicHex(text);
    ASSERT_TRUE(std::holds_alternative<HexError>(parsed)) << text;
    EXPECT_EQ(std::get<HexError>(parsed).Line, expected.Line) << text;
    EXPECT_EQ(std::get<HexError>(parsed).Reason, expected.Reason) << text;
  }
}

// Ten words are 20 bytes: 16 at 0x0000 and 4 at 0x0010. Words 0x2000 and 0x2007 fall in the same
// 16-byte block, at bytes 0x4000 and 0x400E, but the gap between them splits the record.
TEST(PicHex, WritesSixteenByteRecordsOnAlignedBoundaries) {
  WordImage words;
  for (std::uint32_t a = 0; a < 10; ++a) words[a] = static_cast<std::uint16_t>(0x3000 + a);
  words[0x2000] = 0x0001;  // a lone word starts a record of its own
  words[0x2007] = 0x3F10;
  words[0x2101] = 0x00FF;
  EXPECT_EQ(FormatPicHex(words),
            ":100000000030013002300330043005300630073054\n"
            ":04001000083009307B\n"
            ":024000000100BD\n"
            ":02400E00103F61\n"
            ":02420200FF00BB\n"
            ":00000001FF\n");
  EXPECT_EQ(Parsed(FormatPicHex(words)), words);
}

TEST(PicHex, ExtendedAddressOnlyAbove64KiB) {
  const WordImage words{{0x0000, 0x0102}, {0x8000, 0x0304}};
  EXPECT_EQ(FormatPicHex(words),
            ":020000000201FB\n:020000040001F9\n:020000000403F7\n:00000001FF\n");
  EXPECT_EQ(Parsed(FormatPicHex(words)), words);
}

TEST(PicHex, SavedLayoutDropsTheIdWordAndWithSkipOnesTheErasedWords) {
  DeviceInfo device;
  device.Program = AddressRange{0, 3};
  device.Config = AddressRange{0x2000, 0x2007};
  device.Data = AddressRange{0x2100, 0x2101};
  const WordImage read{{0, 0x3FFF},      {1, 0x2801},      {2, 0x00FF},      {3, 0x3FFF},
                       {0x2000, 0x3FFF}, {0x2005, 0x3FFF}, {0x2006, 0x1066}, {0x2007, 0x3F10},
                       {0x2100, 0x00FF}, {0x2101, 0x0012}};
  WordImage all = read;
  all.erase(0x2006);
  EXPECT_EQ(LayoutForSaving(device, read, false), all);
  // A program word 0x00FF is not "ones"; a data byte 0x00FF is.
  EXPECT_EQ(LayoutForSaving(device, read, true),
            (WordImage{{1, 0x2801}, {2, 0x00FF}, {0x2007, 0x3F10}, {0x2101, 0x0012}}));

  // A config range too short to hold an ID word keeps all it has.
  device.Config = AddressRange{0x2000, 0x2006};
  EXPECT_EQ(LayoutForSaving(device, {{0x2006, 0x1234}}, false), (WordImage{{0x2006, 0x1234}}));
}

}  // namespace
}  // namespace quillpic
