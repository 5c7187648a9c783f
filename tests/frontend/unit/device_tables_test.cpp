/*
 * Compares the AVR and PIC device tables with hand-written copies, so a changed, missing or
 * reordered entry fails here. The AVR rows are checked against the table itself, while the PIC
 * rows are checked against the list built from theirs. A device is picked by its index, which
 * makes the order as binding as the texts. The last test covers indices past the end, which must
 * come back as a usable entry.
 */
#include "frontend/core/device_tables.h"

#include <gtest/gtest.h>

#include <string>

namespace qf {
namespace {

// The index is written out so that a row names the table slot it is compared with. The rows run
// from 0 to 74 without a gap, so equal sizes mean that no slot goes unchecked.
struct AvrRow {
  unsigned index;
  const char* partId;
  const char* name;
};

// Every entry as the lists have always shown them.
const AvrRow kExpectedAvr[] = {
      {0, "1200", "at90s1200"},
      {1, "2313", "at90s2313"},
      {2, "2333", "at90s2333"},
      {3, "2343", "at90s2343"},
      {4, "4414", "at90s4414"},
      {5, "4433", "at90s4433"},
      {6, "4434", "at90s4434"},
      {7, "8515", "at90s8515"},
      {8, "8535", "at90s8535"},
      {9, "c128", "at90can128"},
      {10, "c32", "at90can32"},
      {11, "c64", "at90can64"},
      {12, "m103", "atmega103"},
      {13, "m128", "atmega128"},
      {14, "m1280", "atmega1280"},
      {15, "m1281", "atmega1281"},
      {16, "m1284p", "atmega1284p"},
      {17, "m128rfa1", "atmega128rfa1"},
      {18, "m16", "atmega16"},
      {19, "m161", "atmega161"},
      {20, "m162", "atmega162"},
      {21, "m163", "atmega163"},
      {22, "m164p", "atmega164p"},
      {23, "m168", "atmega168"},
      {24, "m169", "atmega169"},
      {25, "m2560", "atmega2560"},
      {26, "m2561", "atmega2561"},
      {27, "m32", "atmega32"},
      {28, "m324p", "atmega324p"},
      {29, "m325", "atmega325"},
      {30, "m3250", "atmega3250"},
      {31, "m328p", "atmega328p"},
      {32, "m329", "atmega329"},
      {33, "m3290", "atmega3290"},
      {34, "m3290p", "atmega3290p"},
      {35, "m329p", "atmega329p"},
      {36, "m48", "atmega48"},
      {37, "m64", "atmega64"},
      {38, "m640", "atmega640"},
      {39, "m644", "atmega644"},
      {40, "m644p", "atmega644p"},
      {41, "m645", "atmega645"},
      {42, "m6450", "atmega6450"},
      {43, "m649", "atmega649"},
      {44, "m6490", "atmega6490"},
      {45, "m8", "atmega8"},
      {46, "m8515", "atmega8515"},
      {47, "m8535", "atmega8535"},
      {48, "m88", "atmega88"},
      {49, "pwm2", "at90pwm2"},
      {50, "pwm2b", "at90pwm2b"},
      {51, "pwm3", "at90pwm3"},
      {52, "pwm3b", "at90pwm3b"},
      {53, "t12", "attiny12"},
      {54, "t13", "attiny13"},
      {55, "t15", "attiny15"},
      {56, "t2313", "attiny2313"},
      {57, "t24", "attiny24"},
      {58, "t25", "attiny25"},
      {59, "t26", "attiny26"},
      {60, "t261", "attiny261"},
      {61, "t4313", "attiny4313"},
      {62, "t44", "attiny44"},
      {63, "t45", "attiny45"},
      {64, "t461", "attiny461"},
      {65, "t84", "attiny84"},
      {66, "t85", "attiny85"},
      {67, "t861", "attiny861"},
      {68, "t88", "attiny88"},
      {69, "usb1286", "at90usb1286"},
      {70, "usb1287", "at90usb1287"},
      {71, "usb162", "at90usb162"},
      {72, "usb646", "at90usb646"},
      {73, "usb647", "at90usb647"},
      {74, "usb82", "at90usb82"},
};

// The position is the index here: "pic12f629" is 0 and "auto-detect", the last of 24, is 23.
const char* const kExpectedPic[] = {
      "pic12f629",
      "pic12f675",
      "pic16f630",
      "pic16f676",
      "pic16f84",
      "pic16f84a",
      "pic16f87",
      "pic16f88",
      "pic16f627",
      "pic16f627a",
      "pic16f628",
      "pic16f628a",
      "pic16f648a",
      "pic16f684",
      "pic16f690",
      "pic16f877",
      "pic16f877a",
      "pic16f882",
      "pic16f883",
      "pic16f884",
      "pic16f886",
      "pic16f887",
      "pic16f887a",
      "auto-detect",
};

TEST(DeviceTables, AvrTableMatchesEntryByEntry) {
  // Stops the test on a size mismatch, because the loop below indexes the table without a bounds
  // check.
  ASSERT_EQ(std::size(kExpectedAvr), kAvrDevices.size());
  for (const AvrRow& row : kExpectedAvr) {
    EXPECT_STREQ(kAvrDevices[row.index].PartId, row.partId) << row.index;
    EXPECT_STREQ(kAvrDevices[row.index].Name, row.name) << row.index;
  }
  const auto list = BuildAvrDeviceList();
  ASSERT_EQ(list.size(), 75u);
  // The built list is sampled at both ends and at 31, which is enough to show a shift against the
  // table.
  EXPECT_EQ(list.front(), "at90s1200");
  EXPECT_EQ(list.back(), "at90usb82");
  EXPECT_EQ(list[31], "atmega328p");
  EXPECT_STREQ(kAvrDevices[31].PartId, "m328p");
}

TEST(DeviceTables, PicTableEndsWithAutoDetect) {
  const auto list = BuildPicDeviceList();
  ASSERT_EQ(list.size(), std::size(kExpectedPic));
  for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i], kExpectedPic[i]) << i;
  // The loop has already pinned "auto-detect" to 23 and no other row has that text, so this ties
  // the constant to 23.
  EXPECT_EQ(list[kPicAutoDetect], "auto-detect");
}

TEST(DeviceTables, IndicesOutsideTheTablesFallBack) {
  // The second argument is the fallback: 74 is the last valid index and stays, 75 is one past the
  // end and gives 31.
  EXPECT_EQ(ValidAvrIndex(74, 31), 74u);
  EXPECT_EQ(ValidAvrIndex(75, 31), 31u);
  // The largest 32-bit value is what -1 becomes when converted to unsigned.
  EXPECT_EQ(ValidAvrIndex(0xFFFFFFFF, 0), 0u);
  EXPECT_STREQ(AvrDeviceAt(1000, 31).PartId, "m328p");
  EXPECT_EQ(ValidPicIndex(23), 23u);
  // The PIC check takes no fallback argument; 24 is one past the end and gives 23, the auto-detect
  // entry.
  EXPECT_EQ(ValidPicIndex(24), 23u);
}

}  // namespace
}  // namespace qf
