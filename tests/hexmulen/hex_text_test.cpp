#include "hexmulen/hex_text.h"

#include <gtest/gtest.h>

namespace hexmulen {
namespace {

TEST(HexText, DigitsAndPairs) {
  EXPECT_EQ(HexByte(0x00), "00");
  EXPECT_EQ(HexByte(0xA7), "A7");
  EXPECT_EQ(HexWord(0x07FF), "07FF");
  EXPECT_EQ(HexPairValue('f', 'F'), 0xFF);
  EXPECT_EQ(HexPairValue('3', 'c'), 0x3C);
  EXPECT_EQ(HexPairValue('G', '1'), std::nullopt);
  EXPECT_EQ(HexPairValue(' ', '1'), std::nullopt);
}

// The adapter sends the signature in hex and the flasher reads the two
// characters as decimal, so only all-decimal pairs name a device.
TEST(HexText, SignatureDigitsReadAsDecimal) {
  struct Case {
    char Tens, Units;
    int Code;
  };
  for (const Case& c :
       {Case{'5', '2', 52}, Case{'7', '3', 73}, Case{'0', '0', 0}, Case{'9', '9', 99},
        Case{'1', 'A', 0}, Case{'A', '1', 0}, Case{'\0', '5', 0}}) {
    EXPECT_EQ(DecimalPairValue(c.Tens, c.Units), c.Code) << c.Tens << c.Units;
  }
}

}  // namespace
}  // namespace hexmulen
