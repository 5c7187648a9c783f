// The programmer's device replies and the choice among DEVICE, SETDEVICE and refusing.
#include <gtest/gtest.h>

#include "quillpic/device_info.h"

namespace quillpic {
namespace {

using Action = DeviceAction;

// A nonzero identifier together with a name: the one reply here that can contradict the wanted
// name and end in kRefuseMismatch.
const std::vector<std::string> k628a = {"DeviceID: 1066",          "DeviceName: pic16f628a",
                                        "ProgramRange: 0000-07FF", "ConfigRange: 2000-2007",
                                        "DataRange: 2100-217F",    "ConfigWord: 3FFF"};
// Identifier 0000 and no name leave nothing to detect from, so the outcome hangs on whether the
// caller names a device.
const std::vector<std::string> k84 = {"DeviceID: 0000", "ProgramRange: 0000-03FF",
                                      "ConfigRange: 2000-2007", "DataRange: 2100-213F"};
// The name alone is enough for detection here, even with identifier 0000.
const std::vector<std::string> kNamedNoId = {"DeviceID: 0000", "DeviceName: pic16f84",
                                             "ProgramRange: 0000-03FF"};
// A nonzero identifier without a name is refused even when the caller names a device.
const std::vector<std::string> kUnknownId = {"DeviceID: 3FE3", "ProgramRange: 0000-03FF"};
// Leaving out the DeviceID line has to give the same outcomes as sending 0000.
const std::vector<std::string> kNoIdLine = {"ProgramRange: 0000-03FF"};

// A differing name is treated by identifier: with 1066 it is a mismatch and refused, while with
// 0000 the choice passes to SETDEVICE. An empty name and "auto" in either case both ask for
// detection, and names compare without regard to case.
TEST(DeviceChoice, FollowsTheDetectionRules) {
  struct Case {
    bool DeviceOk;
    const std::vector<std::string>* Lines;
    const char* Wanted;
    Action Outcome;
    const char* Message;
  };
  // The cases keep its address, so it has to outlive them.
  const std::vector<std::string> none;
  const Case cases[] = {
      {false, &none, "", Action::kRefuse,
       "No device in the programmer or programming voltage is not available."},
      {false, &none, "pic16f84", Action::kRefuse,
       "No device in the programmer or programming voltage is not available."},
      {true, &k628a, "", Action::kUseDeviceReply, ""},
      {true, &k628a, "auto", Action::kUseDeviceReply, ""},
      {true, &k628a, "AUTO", Action::kUseDeviceReply, ""},
      {true, &k628a, "PIC16F628A", Action::kUseDeviceReply, ""},
      {true, &k628a, "pic16f84a", Action::kRefuseMismatch,
       "Expecting pic16f84a but found pic16f628a."},
      {true, &k84, "", Action::kRefuse,
       "Cannot autodetect: device in programmer does not have an identifier."},
      {true, &k84, "auto", Action::kRefuse,
       "Cannot autodetect: device in programmer does not have an identifier."},
      {true, &k84, "pic16f84", Action::kAskSetDevice, ""},
      {true, &k84, "pic16f887a", Action::kAskSetDevice, ""},  // SETDEVICE decides
      {true, &kNamedNoId, "pic16f84", Action::kUseDeviceReply, ""},
      {true, &kNamedNoId, "pic16f628a", Action::kAskSetDevice, ""},
      {true, &kNamedNoId, "", Action::kUseDeviceReply, ""},
      {true, &kUnknownId, "", Action::kRefuse, "Unsupported device in programmer, ID = 3FE3."},
      {true, &kUnknownId, "pic16f84", Action::kRefuse,
       "Unsupported device in programmer, ID = 3FE3."},
      {true, &kNoIdLine, "", Action::kRefuse,
       "Cannot autodetect: device in programmer does not have an identifier."},
      {true, &kNoIdLine, "pic16f84", Action::kAskSetDevice, ""},
  };
  for (const Case& c : cases) {
    const DeviceChoice choice = ChooseDevice(c.DeviceOk, ParseDeviceFields(*c.Lines), c.Wanted);
    // The failure text checks for an empty reply first, because front() on an empty vector is
    // undefined.
    EXPECT_EQ(choice.Action, c.Outcome)
        << c.Wanted << " / " << (c.Lines->empty() ? "none" : c.Lines->front());
    // Compared for accepted outcomes too, where the message must be empty.
    EXPECT_EQ(choice.Message, c.Message) << c.Wanted;
  }
}

TEST(DeviceChoice, DeviceTextIsMadePrintable) {
  // The differing name forces the mismatch message, which quotes the device's text. The escape
  // byte 1B must come out as the four characters \x1B, while the printable "[31m" after it stays
  // as it is.
  const DeviceChoice choice = ChooseDevice(
      true, ParseDeviceFields({"DeviceID: 1066", "DeviceName: pic\x1b[31m"}), "pic16f84a");
  EXPECT_EQ(choice.Message, "Expecting pic16f84a but found pic\\x1B[31m.");
}

// Blanks before the colon, a tab after it and a trailing blank must not matter, and a line without
// a colon must not spoil the reply. DeviceName wins over the fallback name passed as second
// argument.
TEST(DeviceInfo, ParsesRangesAndBits) {
  const auto info =
      DeviceFromFields(ParseDeviceFields({"DeviceName : pic12f675", "ProgramRange:\t0000-03FF ",
                                          "ConfigRange: 2000-2007", "ConfigSave: 3000",
                                          "DataRange: 2100-217F", "ReservedRange: 03FF-03FF",
                                          "ProgramBits: 14", "DataBits: 8", "no colon here"}),
                       "unused");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->Name, "pic12f675");
  EXPECT_EQ(info->Program, (AddressRange{0, 0x3FF}));
  EXPECT_EQ(info->Config, (AddressRange{0x2000, 0x2007}));
  EXPECT_EQ(info->Data, (AddressRange{0x2100, 0x217F}));
  EXPECT_EQ(info->Reserved, (AddressRange{0x3FF, 0x3FF}));
  // Both ends of a range count: 0x3FF - 0 + 1 = 1024, and likewise 0x217F - 0x2100 + 1 = 128
  // below.
  EXPECT_EQ(info->ProgramWords(), 1024u);
  EXPECT_EQ(info->DataBytes(), 128u);
  // All ones in the given width: 14 bits give (1 << 14) - 1 = 0x3FFF.
  EXPECT_EQ(info->ProgramOnes(), 0x3FFF);
  EXPECT_EQ(info->DataOnes(), 0x00FF);

  // No name in a SETDEVICE-less reply: the -d name; absent memories are simply absent.
  const auto bare =
      DeviceFromFields(ParseDeviceFields({"ProgramRange: 0000-03FF", "DataBits: 16"}), "pic16f84");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->Name, "pic16f84");
  EXPECT_FALSE(bare->Data);
  EXPECT_EQ(bare->DataBytes(), 0u);
  // Sixteen is the widest accepted, as 17 is refused below; the width holds even though no
  // DataRange came with it.
  EXPECT_EQ(bare->DataOnes(), 0xFFFF);
}

TEST(DeviceInfo, MalformedDetailsAreRefused) {
  // Each reply holds a single bad line: reversed ends, a missing end, non-hex text, a stray last
  // digit, an oversized range, or a bit count outside 1 to 16 or not a number.
  for (const char* line : {"ProgramRange: 07FF-0000", "ProgramRange: 0000-", "ProgramRange: xyz",
                           "DataRange: 2100-217G", "ConfigRange: 0000-FFFFFFFF", "ProgramBits: 0",
                           "ProgramBits: 17", "DataBits: eight"}) {
    EXPECT_FALSE(DeviceFromFields(ParseDeviceFields({line}), "x")) << line;
  }
}

TEST(DeviceList, SplitsAtCommasAndBlanks) {
  // The end of a line also ends a name, doubled separators and the empty line add no empty
  // entries, and order and asterisks are kept.
  EXPECT_EQ(ParseDeviceList({"pic12f629*, pic12f675*,", " pic16f84,pic16f84a*", "", "pic16f628a*"}),
            (std::vector<std::string>{"pic12f629*", "pic12f675*", "pic16f84", "pic16f84a*",
                                      "pic16f628a*"}));
}

}  // namespace
}  // namespace quillpic
