// The PIC chip models driven pin by pin: framing, each family's write procedure and command
// set, timing and power-up refusals, erase and protection effects, the shield's pin mapping
// and the dump files.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/temp_folder.h"
#include "simuno/pic_chip.h"
#include "simuno/pic_shield.h"
#include "simuno/pic_target.h"
#include "tests/simuno/pic_icsp_wire.h"
#include "tests/support/files.h"

namespace {

using qf::test::ReadFile;
using simuno::DataDrive;
using simuno::FindPicChip;
using simuno::PicTarget;
using simuno_test::IcspWire;
using Step = std::function<void(IcspWire&)>;

// Puts each refusal on its own line, so an empty result means the model refused nothing; the tests
// compare it with "" for that and print it when a check fails.
std::string Log(const PicTarget& pic) {
  std::string text;
  for (const std::string& line : pic.Refusals()) {
    text += line + '\n';
  }
  return text;
}

// Matches a substring anywhere in the log, so a case quotes just the telling words and stays
// independent of the rest of the message.
bool Logged(const PicTarget& pic, const std::string& part) {
  return Log(pic).find(part) != std::string::npos;
}

// Waits after the command while the chip times the work itself. With micros 0 the command gets
// just the wire's 2 us gap, which suits commands that only prepare the one after them.
Step Internal(std::uint8_t code, double micros) {
  return [=](IcspWire& w) { w.CommandWait(code, micros); };
}

// Here the programmer times the work: the wait lies between the begin and end commands. Nothing is
// added after the end command but the 2 us gap, so a part that needs a longer pause there would
// refuse the next command.
Step External(std::uint8_t begin, std::uint8_t end, double micros) {
  return [=](IcspWire& w) {
    w.CommandWait(begin, micros);
    w.Command(end);
  };
}

// Holds its own copy of the list, since the returned step outlives the table entry that built it,
// and runs the steps in order on one wire.
Step Steps(std::vector<Step> steps) {
  return [=](IcspWire& w) {
    for (const Step& step : steps) {
      step(w);
    }
  };
}

// Moves the address to 2000 and loads a word of ones. The tests get back to program memory by
// switching the supplies off and entering program mode again.
Step LoadConfig() {
  return [](IcspWire& w) { w.LoadConfig(0x3FFF); };
}

// Load Configuration, up to 2007, then the 01 07 08 erase and 01 07 again.
Step SetupErase(double micros) {
  return [=](IcspWire& w) {
    w.LoadConfig(0x3FFF);
    // Load Configuration leaves the address at 2000, so seven increments reach 2007.
    w.Increment(7);
    w.Command(0x01);
    w.Command(0x07);
    // Only 08 gets the long wait, 20000 us for the pic16f84 and 8000 us for the pic16f877, so the
    // closing 01 and 07 come after the erase time.
    w.CommandWait(0x08, micros);
    w.Command(0x01);
    w.Command(0x07);
  };
}

// Treats each order but VddFirst as VPP first, so a family that accepts both orders is entered
// with VPP first.
bool VppFirst(const PicTarget& pic) {
  return pic.Chip().Family->Entry != simuno::EntryOrder::VddFirst;
}

// Walks the whole chip table, so a part added there is checked here too, including that a plain
// read session logs no refusal.
TEST(PicTarget, EveryPartAnswersItsDeviceIdAndBlankConfiguration) {
  for (const simuno::PicChip& chip : simuno::PicChips()) {
    PicTarget pic(chip);
    IcspWire w(pic);
    w.PowerUp(VppFirst(pic));
    w.LoadConfig(0x3FFF);
    w.Increment(6);
    // A DeviceId of 0 marks a part without one, whose 2006 reads as blank. Otherwise the revision
    // fills the low bits: the pic16f628a's 1060 with revision 6 reads 1066.
    const std::uint16_t id = chip.DeviceId ? chip.DeviceId | chip.Revision : 0x3FFF;
    EXPECT_EQ(w.ReadProgram(), id) << chip.Name;
    w.Increment();
    // Parts with an OSCCAL word also keep bandgap bits in 2007 and have no configuration bits 9 to
    // 11, so those read 0; with both bandgap bits set, blank is 31FF.
    EXPECT_EQ(w.ReadProgram(), chip.Osccal ? chip.Bandgap | 0x01FF : 0x3FFF) << chip.Name;
    w.PowerDown();
    w.PowerUp(VppFirst(pic));
    // Entering program mode again put the address back to 0. Reads do not move it, so program
    // memory and EEPROM are both read at their first location.
    EXPECT_EQ(w.ReadProgram(), 0x3FFF) << chip.Name;
    EXPECT_EQ(w.ReadData(), 0xFF) << chip.Name;
    EXPECT_EQ(Log(pic), "") << chip.Name;
  }
}

// One part of each family, written with that family's own procedure.
struct FamilyCase {
  const char* Chip;
  Step Erase;         // in program mode, from its start
  Step ProgramBlock;  // after the loads of a latch block, at its last address
  // Runs after each Load Data, since EEPROM bytes are written singly and have no latch block to
  // fill.
  Step ProgramData;
  // Runs with the address at 2007, after a load of 3FFB, which clears bit 2 alone.
  Step ProgramConfig;
  std::uint16_t ConfigRead;  // 3FFB written to 2007
};

class FamilyWrite : public testing::TestWithParam<FamilyCase> {};

// Erase, the three writes and the three reads each get their own power cycle, because reentry is
// what returns the address to 0. A step that left the address elsewhere would otherwise shift the
// next phase.
TEST_P(FamilyWrite, WritesProgramDataAndConfigurationAndReadsThemBack) {
  const FamilyCase& c = GetParam();
  PicTarget pic(*FindPicChip(c.Chip));
  IcspWire w(pic);
  const bool vppFirst = VppFirst(pic);
  // The count has to be a multiple of the part's Latches: the loop below programs only when a
  // block is full, so leftover words would stay in the latches and read back wrong.
  const std::vector<std::uint16_t> words = {0x2801, 0x0000, 0x1234, 0x3FFE,
                                            0x0ABC, 0x1555, 0x2AAA, 0x0F0F};
  const std::vector<std::uint8_t> bytes = {0x00, 0xA5, 0x5A, 0xFE};
  const unsigned latches = pic.Chip().Latches;

  w.PowerUp(vppFirst);
  c.Erase(w);
  w.PowerDown();
  w.PowerUp(vppFirst);
  for (std::size_t i = 0; i < words.size(); ++i) {
    w.LoadProgram(words[i]);
    // Programs before the increment, while the address is still on the block's last word. With 4
    // latches this happens at i = 3 and i = 7; with 1 it happens after each word.
    if ((i + 1) % latches == 0) {
      c.ProgramBlock(w);
    }
    w.Increment();
  }
  w.PowerDown();
  w.PowerUp(vppFirst);
  for (std::uint8_t byte : bytes) {
    w.LoadData(byte);
    c.ProgramData(w);
    w.Increment();
  }
  w.PowerDown();
  w.PowerUp(vppFirst);
  w.LoadConfig(0x3FFF);
  w.Increment(7);
  // Load Program also serves configuration memory once Load Configuration has moved the address
  // there.
  w.LoadProgram(0x3FFB);
  c.ProgramConfig(w);
  w.PowerDown();

  w.PowerUp(vppFirst);
  for (std::uint16_t word : words) {
    EXPECT_EQ(w.ReadProgram(), word);
    w.Increment();
  }
  w.PowerDown();
  w.PowerUp(vppFirst);
  for (std::uint8_t byte : bytes) {
    EXPECT_EQ(w.ReadData(), byte);
    w.Increment();
  }
  w.PowerDown();
  w.PowerUp(vppFirst);
  w.LoadConfig(0x3FFF);
  w.Increment(7);
  // For the pic12f675 the 3FFB written reads as 31FB: bits 9 to 11 are not there, and the bandgap
  // bits were erased to ones and written as ones.
  EXPECT_EQ(w.ReadProgram(), c.ConfigRead);
  w.PowerDown();
  // An empty log shows that the model accepted the order and waits of the whole procedure, which
  // matching data alone would not prove.
  EXPECT_EQ(Log(pic), "");
}

// Each row must use waits the model accepts, as the test ends by requiring an empty log. The part
// name becomes the test name, so a second row for the same part would clash.
INSTANTIATE_TEST_SUITE_P(
    PicTarget, FamilyWrite,
    testing::Values(
        FamilyCase{"pic12f675", Steps({LoadConfig(), Internal(0x09, 8000), Internal(0x0B, 8000)}),
                   External(0x18, 0x0A, 2000), Internal(0x08, 6000), Internal(0x08, 2500), 0x31FB},
        FamilyCase{"pic16f84", SetupErase(20000), Internal(0x08, 20000), Internal(0x08, 20000),
                   Internal(0x08, 20000), 0x3FFB},
        FamilyCase{"pic16f84a",
                   Steps({[](IcspWire& w) { w.LoadProgram(0x3FFF); }, Internal(0x09, 0),
                          Internal(0x18, 10000), [](IcspWire& w) { w.LoadData(0xFF); },
                          Internal(0x0B, 0), Internal(0x18, 10000)}),
                   Internal(0x18, 4000), Internal(0x18, 4000), Internal(0x18, 4000), 0x3FFB},
        FamilyCase{"pic16f628",
                   Steps({Internal(0x09, 0), Internal(0x08, 5000), Internal(0x0B, 0),
                          Internal(0x08, 5000)}),
                   Internal(0x08, 13000), Internal(0x08, 13000), Internal(0x18, 8000), 0x3FFB},
        FamilyCase{"pic16f628a", Steps({LoadConfig(), Internal(0x09, 6000), Internal(0x0B, 6000)}),
                   Internal(0x08, 4000), Internal(0x08, 6000), Internal(0x08, 4000), 0x3FFB},
        FamilyCase{"pic16f88", Steps({LoadConfig(), Internal(0x1F, 8000)}),
                   External(0x18, 0x17, 1000), External(0x18, 0x17, 1000),
                   External(0x18, 0x17, 1000), 0x3FFB},
        FamilyCase{"pic16f690", Steps({LoadConfig(), Internal(0x09, 6000), Internal(0x0B, 6000)}),
                   Internal(0x08, 3000), Internal(0x08, 6000), Internal(0x08, 3000), 0x3FFB},
        FamilyCase{"pic16f877", SetupErase(8000), Internal(0x08, 8000), Internal(0x08, 8000),
                   Internal(0x08, 8000), 0x3FFB},
        FamilyCase{"pic16f877a", Steps({LoadConfig(), Internal(0x1F, 8000)}),
                   External(0x18, 0x17, 1000), Internal(0x08, 8000), Internal(0x08, 8000), 0x3FFB},
        FamilyCase{"pic16f887", Steps({LoadConfig(), Internal(0x09, 6000), Internal(0x0B, 6000)}),
                   Internal(0x08, 3000), Internal(0x08, 6000), Internal(0x08, 3000), 0x3FFB}),
    [](const testing::TestParamInfo<FamilyCase>& info) { return std::string(info.param.Chip); });

// A command counts as unknown only by the text "no such command". Known ones may be refused for
// another reason, such as a Begin Programming without a Load, and still pass.
TEST(PicTarget, EachFamilyRefusesTheCommandsItLacks) {
  struct Case {
    const char* Chip;
    std::uint8_t Code;
    bool Known;
  };
  const Case cases[] = {
      {"pic12f675", 0x18, true},   {"pic12f675", 0x0A, true},  {"pic12f675", 0x1F, false},
      {"pic12f675", 0x01, false},  {"pic16f84", 0x09, false},  {"pic16f84", 0x18, false},
      {"pic16f84", 0x01, true},    {"pic16f84a", 0x09, true},  {"pic16f84a", 0x18, true},
      {"pic16f628", 0x07, true},   {"pic16f628", 0x0A, false}, {"pic16f628a", 0x18, false},
      {"pic16f628a", 0x01, false}, {"pic16f628a", 0x0B, true}, {"pic16f88", 0x17, true},
      {"pic16f88", 0x0A, false},   {"pic16f88", 0x1F, true},   {"pic16f690", 0x11, true},
      {"pic16f690", 0x17, false},  {"pic16f690", 0x1F, false}, {"pic16f877", 0x09, false},
      {"pic16f877", 0x0B, false},  {"pic16f877", 0x07, true},  {"pic16f877a", 0x1F, true},
      {"pic16f877a", 0x0A, false}, {"pic16f887", 0x11, true},  {"pic16f887", 0x1F, false},
      {"pic16f887", 0x3A, false},
  };
  for (const Case& c : cases) {
    PicTarget pic(*FindPicChip(c.Chip));
    IcspWire w(pic);
    w.PowerUp(VppFirst(pic));
    // 20 ms is as long as the longest write in the tables above, so work the command starts by
    // itself has time to end before the supplies go off.
    w.CommandWait(c.Code, 20000);
    EXPECT_EQ(Logged(pic, "no such command"), !c.Known)
        << c.Chip << " command " << int(c.Code) << '\n'
        << Log(pic);
    w.PowerDown();
    // The frame count stays in step: the next session reads the ID as usual.
    w.PowerUp(VppFirst(pic));
    w.LoadConfig(0x3FFF);
    w.Increment(6);
    // The mask drops the five revision bits: 1066 becomes 1060 for the pic16f628a. A part without
    // an ID reads 3FFF, which the mask turns into 3FE0.
    EXPECT_EQ(w.ReadProgram() & 0x3FE0, pic.Chip().DeviceId ? pic.Chip().DeviceId : 0x3FE0)
        << c.Chip;
  }
}

TEST(PicTarget, RefusesCommandsThatBreakTheTimingRules) {
  struct Case {
    const char* Name;
    const char* Chip;
    // Runs with the chip already in program mode. It gets the model as well, so a scenario can
    // count the refusals while it is under way.
    std::function<void(IcspWire&, PicTarget&)> Act;
    const char* Refusal;
  };
  const Case cases[] = {
      {"command during an internally timed write", "pic16f628a",
       [](IcspWire& w, PicTarget& pic) {
         w.LoadProgram(0x1234);
         w.CommandWait(0x08, 1000);
         // Only 1000 us of the write have passed, so the read command is refused and the chip
         // leaves the line alone.
         EXPECT_EQ(w.ReadProgram(), 0x3FFF);  // nobody drives the line: the pull-up
         w.WaitUs(3000);
         EXPECT_EQ(w.ReadProgram(), 0x1234);
         // The refused read counts once: the 16 clocks of its data phase are swallowed and not
         // logged as further refusals.
         EXPECT_EQ(pic.Refusals().size(), 1u);
       },
       "busy with write of program memory at 0000"},
      {"End Programming before the programming time", "pic12f675",
       [](IcspWire& w, PicTarget&) {
         w.LoadProgram(0x0123);
         w.CommandWait(0x18, 1000);
         // Ends the write after about 1000 of the 2000 us it needs, so the word must stay blank
         // and not be half written.
         w.Command(0x0A);
         EXPECT_EQ(w.ReadProgram(), 0x3FFF);
       },
       "it needs 2000.0 us (nothing written)"},
      {"command during externally timed programming", "pic16f690",
       [](IcspWire& w, PicTarget&) {
         w.LoadProgram(0x0123);
         w.Command(0x18);
         w.Increment();
         w.WaitUs(3000);
         w.Command(0x0A);
         // Lets the pause after End Programming pass, so that the read below is accepted and shows
         // the address still at 0.
         w.WaitUs(100);
         EXPECT_EQ(w.ReadProgram(), 0x0123);  // the Increment had no effect
       },
       "End Programming has to come first"},
      {"command in the pause after End Programming", "pic16f690",
       [](IcspWire& w, PicTarget&) {
         w.LoadProgram(0x0123);
         w.CommandWait(0x18, 3000);
         w.Command(0x0A);
         // Comes just 2 us after End Programming, inside the pause this family needs.
         w.Increment();
       },
       "busy with the pause after End Programming"},
      {"commands closer than 1 us", "pic16f628a",
       [](IcspWire& w, PicTarget&) {
         // The interval runs from the last falling edge: 8 cycles of the low phase plus 4 of gap
         // are 12 cycles, or 0.75 us at 16 MHz, which the message rounds to 0.8.
         w.GapCycles = 4;
         w.Increment(2);
       },
       "first clock 0.8 us after the last clock before it; it needs 1.0 us"},
      {"data phase too soon after its command", "pic16f628a",
       [](IcspWire& w, PicTarget&) {
         w.GapCycles = 4;
         w.Command(0x02);
         // Restores the normal gap, so the start of the data phase is the only timing broken; the
         // read at the end shows that its word never reached memory.
         w.GapCycles = 32;
         w.Word(0x1234);
         w.CommandWait(0x08, 4000);
         EXPECT_EQ(w.ReadProgram(), 0x3FFF);
       },
       "data phase's first clock 0.8 us after"},
      {"data changing just before the falling edge", "pic16f628a",
       [](IcspWire& w, PicTarget&) {
         w.Bit(false);  // Increment, 000110, with its second bit set late
         w.DataBit(false);
         w.Clock(true);
         w.Wait(8);
         // The data changes one cycle, 62.5 ns, before the falling edge that latches it, which is
         // less than the 100 ns of setup.
         w.DataBit(true);
         w.Wait(1);
         w.Clock(false);
         w.Wait(8);
         // The other four bits of the command, low bit first, complete the six-bit frame.
         for (bool bit : {true, false, false, false}) {
           w.Bit(bit);
         }
         w.Wait(32);
       },
       "setup needs 100 ns"},
      {"data changing just after the falling edge", "pic16f628a",
       [](IcspWire& w, PicTarget&) {
         w.DataBit(true);
         w.Clock(true);
         w.Wait(8);
         w.Clock(false);
         w.Wait(1);
         // Changes the data 62.5 ns after the falling edge. The refusal has to come from this
         // change itself, as the command is never finished.
         w.DataBit(false);
       },
       "hold needs 100 ns"},
      {"start bit sent as 1", "pic16f628a",
       [](IcspWire& w, PicTarget&) {
         w.Command(0x02);
         w.Word(0x1234, true);
       },
       "start and stop bits have to be 0"},
      {"read without releasing ICSPDAT", "pic16f628a",
       [](IcspWire& w, PicTarget&) {
         w.Command(0x04);
         // Clocks the 16 read pulses while still driving the line low, so the programmer and the
         // chip would both drive it.
         for (int i = 0; i < 16; ++i) {
           w.Bit(false);
         }
       },
       "read turnaround missing"},
      {"Begin Programming without a Load", "pic16f877",
       [](IcspWire& w, PicTarget&) { w.CommandWait(0x08, 8000); },
       "no Load command since the last Begin Programming"},
      {"write cut short by switching off", "pic16f628a",
       [](IcspWire& w, PicTarget&) {
         w.LoadProgram(0x1234);
         w.CommandWait(0x08, 1000);
         // MCLR drops about 1000 us into a write that needs longer. The write is lost as a whole,
         // so the word reads blank after the next entry.
         w.PowerDown();
         w.PowerUp(true);
         EXPECT_EQ(w.ReadProgram(), 0x3FFF);
       },
       "write of program memory at 0000 lost: MCLR left VPP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    PicTarget pic(*FindPicChip(c.Chip));
    IcspWire w(pic);
    w.PowerUp(VppFirst(pic));
    c.Act(w, pic);
    EXPECT_TRUE(Logged(pic, c.Refusal)) << Log(pic);
  }
}

TEST(PicTarget, FirstClockTooSoonAfterEntryIsRefused) {
  PicTarget pic(*FindPicChip("pic16f628a"));
  IcspWire w(pic);
  w.PowerUp(true, 10);  // then 10 us of hold: fine
  w.PowerDown();
  // The supplies are switched by hand because PowerUp would add its 10 us hold; here the first
  // clock comes 1 us after VDD.
  w.Vpp(true);
  w.WaitUs(10);
  w.Vdd(true);
  w.WaitUs(1);
  w.Increment();
  EXPECT_TRUE(Logged(pic, "after program mode started; it needs 5.0 us")) << Log(pic);
  // The first session and the remaining five clocks of the Increment add nothing: one early start
  // gives one refusal.
  EXPECT_EQ(pic.Refusals().size(), 1u);
}

TEST(PicTarget, EntersProgramModeOnlyInTheOrderItsFamilyAllows) {
  struct Case {
    const char* Chip;
    bool VppFirst;
    // Time between the two supplies. Depending on the family it can be too short, as 2 us against
    // a minimum of 5, or too long, as 300 us against a limit of 250.
    double BetweenUs;
    std::uint16_t Config;  // 2007 before power-up
    const char* Refusal;   // nullptr: enters program mode
  };
  // The configuration matters only to the rows with VDD first. 3FD4 and 3FD5 have bit 5 clear,
  // which turns MCLR off; 3FF4 has it set and so enters program mode with the same order.
  const Case cases[] = {
      {"pic16f628a", true, 10, 0x3FFF, nullptr},
      {"pic16f628a", false, 10, 0x3FFF, "only with VPP first"},
      {"pic16f628a", true, 2, 0x3FFF, "it needs at least 5.0 us"},
      {"pic12f675", false, 10, 0x3FFF, "only with VPP first"},
      {"pic16f628", false, 10, 0x3FFF, "only with VPP first"},
      {"pic16f84a", false, 10, 0x3FFF, nullptr},
      {"pic16f84a", true, 10, 0x3FFF, nullptr},  // not the documented order, not forbidden
      {"pic16f877a", true, 1, 0x3FFF, nullptr},
      {"pic16f88", true, 10, 0x3FFF, nullptr},
      {"pic16f88", false, 200, 0x3FFF, nullptr},
      {"pic16f88", false, 300, 0x3FFF, "the limit is 250 us"},
      {"pic16f690", false, 10, 0x3FFF, nullptr},
      {"pic16f690", true, 10, 0x3FD4, nullptr},
      {"pic16f690", false, 10, 0x3FD4, "internal oscillator with MCLR off"},
      {"pic16f887", false, 10, 0x3FD5, "internal oscillator with MCLR off"},
      {"pic16f887", false, 10, 0x3FF4, nullptr},  // MCLR on
  };
  for (const Case& c : cases) {
    PicTarget pic(*FindPicChip(c.Chip));
    // Has to come before PowerUp, because the entry check looks at the word when the supplies
    // rise.
    pic.SetConfigSpaceWord(0x2007, c.Config);
    IcspWire w(pic);
    w.PowerUp(c.VppFirst, c.BetweenUs);
    EXPECT_EQ(pic.InProgramMode(), c.Refusal == nullptr)
        << c.Chip << ' ' << c.VppFirst << ' ' << c.BetweenUs;
    EXPECT_EQ(Log(pic).empty(), c.Refusal == nullptr) << c.Chip;
    if (c.Refusal) {
      EXPECT_TRUE(Logged(pic, c.Refusal)) << Log(pic);
      // The chip stays deaf after a refused entry, and the second refusal names that as the reason
      // the clock was ignored.
      w.Increment();  // and it does not listen
      EXPECT_TRUE(Logged(pic, "ICSPCLK toggled outside program mode (program mode was refused)"))
          << Log(pic);
    }
  }
}

TEST(PicTarget, ClockOrDataHighAtEntryIsRefused) {
  for (bool clockHigh : {true, false}) {
    PicTarget pic(*FindPicChip("pic16f628a"));
    IcspWire w(pic);
    // Exactly one of the two lines is high in each pass, so each is shown to block entry alone.
    // PowerUp would pull both low, hence the supplies switched by hand.
    w.Clock(clockHigh);
    w.DataBit(!clockHigh);
    w.WaitUs(1);
    w.Vpp(true);
    w.WaitUs(10);
    w.Vdd(true);
    EXPECT_FALSE(pic.InProgramMode());
    EXPECT_TRUE(Logged(pic, "ICSPCLK and ICSPDAT have to be low")) << Log(pic);
  }
}

TEST(PicTarget, LogsPowerDownOrdersTheFamilyWarnsAgainst) {
  struct Case {
    const char* Chip;
    bool VppOffFirst;
    // 5 us apart still counts as together, 100 us as an order of its own. The pic16f628a has no
    // such rule, so even 1000 us passes.
    double GapUs;
    const char* Refusal;
  };
  const Case cases[] = {
      {"pic16f690", true, 100, "this family wants VDD off first"},
      {"pic16f690", true, 5, nullptr},
      {"pic16f690", false, 100, nullptr},
      {"pic16f887", false, 100, "this family wants VPP off first or together"},
      {"pic16f887", false, 5, nullptr},
      {"pic16f887", true, 100, nullptr},
      {"pic16f628a", true, 1000, nullptr},
  };
  for (const Case& c : cases) {
    PicTarget pic(*FindPicChip(c.Chip));
    IcspWire w(pic);
    // The three parts used here all accept VPP first, so only the way down can add a refusal.
    w.PowerUp(true);
    c.VppOffFirst ? w.Vpp(false) : w.Vdd(false);
    w.WaitUs(c.GapUs);
    c.VppOffFirst ? w.Vdd(false) : w.Vpp(false);
    EXPECT_EQ(Log(pic).empty(), c.Refusal == nullptr)
        << c.Chip << ' ' << c.VppOffFirst << ' ' << c.GapUs;
    if (c.Refusal) {
      EXPECT_TRUE(Logged(pic, c.Refusal)) << Log(pic);
    }
  }
}

TEST(PicTarget, BulkEraseDestroysOsccalAndBandgapUnlessTheProgrammerRestoresThem) {
  const simuno::PicChip& chip = *FindPicChip("pic12f675");
  for (bool restore : {false, true}) {
    PicTarget pic(chip);
    IcspWire w(pic);
    w.PowerUp(true);
    // 3FF is the last word of the 1K program memory, where this part keeps its OSCCAL value.
    w.Increment(0x3FF);
    const std::uint16_t osccal = w.ReadProgram();
    w.PowerDown();
    w.PowerUp(true);
    w.LoadConfig(0x3FFF);
    w.Increment(7);
    // Keeps bits 12 and 13, the bandgap bits, which must be read before the erase to be restored
    // later.
    const std::uint16_t bandgap = w.ReadProgram() & 0x3000;
    // The address is at 2007 here, so this erase takes the configuration memory along with the
    // program memory, OSCCAL word included.
    w.CommandWait(0x09, 8000);
    w.CommandWait(0x0B, 8000);
    w.PowerDown();
    EXPECT_EQ(pic.Program()[0x3FF], 0x3FFF);
    EXPECT_EQ(pic.ConfigSpaceWord(0x2007), 0x31FF);
    if (restore) {
      w.PowerUp(true);
      w.Increment(0x3FF);
      w.LoadProgram(osccal);
      w.CommandWait(0x08, 2500);
      w.PowerDown();
      w.PowerUp(true);
      w.LoadConfig(0x3FFF);
      w.Increment(7);
      // Puts the saved bandgap bits back and leaves the other configuration bits blank. Writing
      // ones there would keep the bandgap erased.
      w.LoadProgram(bandgap | 0x01FF);
      w.CommandWait(0x08, 2500);
      w.PowerDown();
      EXPECT_EQ(pic.Program()[0x3FF], chip.Osccal);
      EXPECT_EQ(pic.ConfigSpaceWord(0x2007), chip.Bandgap | 0x01FF);
    }
    EXPECT_EQ(osccal, chip.Osccal);
    EXPECT_EQ(bandgap, chip.Bandgap);
    EXPECT_EQ(Log(pic), "");
  }
}

TEST(PicTarget, BulkEraseTakesACalibrationWordOnlyWithThePcOnIt) {
  for (const char* name : {"pic16f690", "pic16f887"}) {
    const simuno::PicChip& chip = *FindPicChip(name);
    for (bool onIt : {false, true}) {
      PicTarget pic(chip);
      IcspWire w(pic);
      // Shows that the erase did reach configuration memory in both passes, so a surviving
      // calibration word is not just an erase that did nothing.
      pic.SetConfigSpaceWord(0x2000, 0x0123);  // a user ID
      w.PowerUp(true);
      w.LoadConfig(0x3FFF);
      if (onIt) {
        // Load Configuration starts at 2000, so the difference is the number of steps: a word at
        // 2008 would take 8.
        w.Increment(chip.CalibrationAddress - 0x2000);
      }
      w.CommandWait(0x09, 6000);
      EXPECT_EQ(pic.ConfigSpaceWord(chip.CalibrationAddress), onIt ? 0x3FFF : chip.CalibrationValue)
          << name;
      EXPECT_EQ(pic.ConfigSpaceWord(0x2000), 0x3FFF) << name;
      EXPECT_EQ(Log(pic), "");
    }
  }
}

TEST(PicTarget, CodeProtectionReadsZeroAndGoesOnlyWithItsFamilysErase) {
  struct Case {
    const char* Chip;
    std::uint16_t ProtectedConfig;
    Step Erase;
    bool Clears;
    // Null means the erase must log nothing. Otherwise the attempt is refused, and the protected
    // contents must survive.
    const char* Refusal;
  };
  const Case cases[] = {
      {"pic16f628a", 0x1FFF, Steps({LoadConfig(), Internal(0x09, 6000)}), true, nullptr},
      {"pic12f675", 0x3F7F, Steps({LoadConfig(), Internal(0x09, 8000)}), true, nullptr},
      {"pic16f690", 0x3FBF, Steps({Internal(0x09, 6000), LoadConfig(), Internal(0x09, 6000)}), true,
       nullptr},
      {"pic16f628", 0x03FF, Steps({Internal(0x09, 0), Internal(0x08, 5000)}), false,
       "the chip is code protected"},
      {"pic16f628", 0x03FF, SetupErase(13000), true, nullptr},
      {"pic16f84a", 0x000F, Steps({Internal(0x09, 0), Internal(0x18, 10000)}), false,
       "the 01 07 08 sequence"},
      {"pic16f84", 0x000F, SetupErase(20000), true, nullptr},
      {"pic16f877", 0x0FCF, SetupErase(8000), true, nullptr},
      {"pic16f877a", 0x1FFF, Steps({Internal(0x09, 0), Internal(0x08, 8000)}), false,
       "needs Chip Erase"},
      {"pic16f877a", 0x1FFF, Steps({LoadConfig(), Internal(0x1F, 8000)}), true, nullptr},
      {"pic16f88", 0x1FFF, Steps({LoadConfig(), Internal(0x1F, 8000)}), true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Chip) + (c.Clears ? " clears" : " keeps"));
    PicTarget pic(*FindPicChip(c.Chip));
    pic.Program()[0] = 0x1234;
    pic.SetConfigSpaceWord(0x2007, c.ProtectedConfig);
    // Guards the table: a configuration value that does not protect the part would make the checks
    // below meaningless.
    ASSERT_TRUE(pic.CodeProtected());
    IcspWire w(pic);
    w.PowerUp(VppFirst(pic));
    // The word holds 1234, so the 0 comes from the protection and not from the memory.
    EXPECT_EQ(w.ReadProgram(), 0);
    if (pic.Chip().Osccal) {
      w.Increment(0x3FF);
      EXPECT_EQ(w.ReadProgram(), pic.Chip().Osccal);  // the OSCCAL word stays readable
    }
    w.PowerDown();
    // Reentry brings the address back from 3FF to 0, so that the erase starts from the state its
    // procedure expects.
    w.PowerUp(VppFirst(pic));
    c.Erase(w);
    w.PowerDown();
    EXPECT_EQ(pic.CodeProtected(), !c.Clears);
    EXPECT_EQ(pic.Program()[0], c.Clears ? 0x3FFF : 0x1234);
    EXPECT_EQ(Log(pic).empty(), c.Refusal == nullptr) << Log(pic);
    if (c.Refusal) {
      EXPECT_TRUE(Logged(pic, c.Refusal)) << Log(pic);
    }
  }
}

TEST(PicTarget, WritesClearBitsOrEraseFirstAsTheCommandDoes) {
  struct Case {
    const char* Chip;
    Step Program;  // at address 1, after Load Data 0F0F
    // Writing 0F0F over 00FF tells the two kinds apart: without an erase the bits are ANDed to
    // 000F, after one the word is 0F0F. Word 0 shows how far an erase reached, as it turns from
    // 1111 to 3FFF.
    std::uint16_t Word0, Word1;
  };
  // Word 0 holds 1111 and word 1 holds 00FF before the write.
  const Case cases[] = {
      {"pic16f628a", Internal(0x08, 4000), 0x1111, 0x000F},  // program only
      {"pic16f628", Internal(0x08, 13000), 0x1111, 0x0F0F},  // erase, then program
      {"pic16f628", Internal(0x18, 8000), 0x1111, 0x000F},   // program only
      {"pic16f877a", Internal(0x08, 8000), 0x3FFF, 0x0F0F},  // the whole 8-word block erased
      {"pic16f877a", External(0x18, 0x17, 1000), 0x1111,
       0x000F},  // the other latches stay all ones
      {"pic16f690", Internal(0x08, 3000), 0x1111, 0x000F},
      {"pic16f88", External(0x08, 0x17, 1000), 0x3FFF, 0x3FFF},  // erases the 32-word row
  };
  for (const Case& c : cases) {
    PicTarget pic(*FindPicChip(c.Chip));
    pic.Program()[0] = 0x1111;
    pic.Program()[1] = 0x00FF;
    IcspWire w(pic);
    w.PowerUp(VppFirst(pic));
    w.Increment();
    // Only address 1 is loaded. Latches not loaded hold ones, and programming ones leaves a word
    // as it was.
    w.LoadProgram(0x0F0F);
    c.Program(w);
    w.PowerDown();
    EXPECT_EQ(pic.Program()[0], c.Word0) << c.Chip;
    EXPECT_EQ(pic.Program()[1], c.Word1) << c.Chip;
    EXPECT_EQ(Log(pic), "") << c.Chip;
  }
}

TEST(PicShield, MapsTheUnoPinsOntoThePic) {
  struct Case {
    const char* Name;
    // The order is DDRC, PORTC, DDRD, PORTD. A1 is bit 1 of port C (02), D2 is bit 2 of port D
    // (04).
    simuno::UnoPorts Ports;
    bool VppSupply;
    // Expected supplies at the PIC. VPP passes unless A1 is high, so a floating Uno pin lets the
    // 13 V through, while VDD needs D2 driven high as an output.
    bool Vdd, Vpp;
  };
  const Case cases[] = {
      {"Uno in reset: every pin floats, the transistor is off", {0, 0, 0, 0}, true, false, true},
      {"A1 high holds MCLR low", {0x02, 0x02, 0, 0}, true, false, false},
      {"A1's pull-up is enough for the transistor", {0x00, 0x02, 0, 0}, true, false, false},
      {"A1 low lets VPP through", {0x02, 0x00, 0x04, 0x04}, true, true, true},
      {"no 13 V supply", {0x02, 0x00, 0x04, 0x04}, false, true, false},
      {"D2's pull-up does not power the chip", {0x02, 0x02, 0x00, 0x04}, true, false, false},
  };
  for (const Case& c : cases) {
    simuno::PicShield shield(FindPicChip("pic16f84a"), c.VppSupply);
    shield.PortsChanged(c.Ports, 100);
    EXPECT_EQ(shield.Chip()->VddOn(), c.Vdd) << c.Name;
    EXPECT_EQ(shield.Chip()->MclrAtVpp(), c.Vpp) << c.Name;
  }
}

TEST(PicShield, ReadsTheDeviceIdThroughThePortRegisters) {
  // A VDD-first part: D2 up with A1 high, then A1 low; the firmware's view of the pins.
  simuno::PicShield shield(FindPicChip("pic16f84a"), true);
  simuno::UnoPorts ports{0x02, 0x02, 0x94, 0x00};  // A1 high; D2, D4, D7 outputs low
  std::uint64_t cycle = 100;
  // Reports the pins at the current cycle and only then moves time on, so the wait is how long the
  // new state lasts.
  auto apply = [&](std::uint64_t wait) {
    shield.PortsChanged(ports, cycle);
    cycle += wait;
  };
  apply(160);
  ports.PortD |= 0x04;  // VDD
  apply(160);
  // A1 remains an output and is now driven low, which lets VPP through 10 us after VDD.
  ports.PortC = 0;  // VPP
  apply(160);
  ASSERT_TRUE(shield.Chip()->InProgramMode());
  // Data and clock change in separate calls, so the model sees the data in place before the rising
  // edge and steady through the falling one.
  auto bit = [&](bool high) {
    ports.PortD = static_cast<std::uint8_t>(high ? ports.PortD | 0x80 : ports.PortD & ~0x80);
    apply(0);
    ports.PortD |= 0x10;
    apply(8);
    ports.PortD &= ~0x10;
    apply(8);
  };
  auto command = [&](std::uint8_t code) {
    for (int i = 0; i < 6; ++i) {
      bit((code >> i) & 1);
    }
    cycle += 32;
  };
  command(0x00);
  // Sends the data phase of 3FFF: start bit 0, fourteen ones, stop bit 0.
  for (int i = 0; i < 16; ++i) {
    bit(i >= 1 && i <= 14);
  }
  cycle += 32;
  for (int i = 0; i < 6; ++i) {
    command(0x06);
  }
  command(0x04);
  // Without the pull-up, the ones read below can only come from the chip driving the line.
  ports.DdrD &= ~0x80;  // D7 an input, no pull-up
  ports.PortD &= ~0x80;
  apply(8);
  std::uint16_t id = 0;
  for (int clock = 1; clock <= 16; ++clock) {
    ports.PortD |= 0x10;
    apply(8);
    // Clocks 1 and 16 are the start and stop bits; clocks 2 to 15 carry bits 0 to 13. Bit 1 of
    // 0562, for example, is sampled at clock 3.
    if (clock >= 2 && clock <= 15 && shield.DataPinLevel()) {
      id |= static_cast<std::uint16_t>(1u << (clock - 2));
    }
    ports.PortD &= ~0x10;
    apply(8);
  }
  EXPECT_EQ(id, 0x0562);
  EXPECT_EQ(Log(*shield.Chip()), "");
}

TEST(PicShield, EmptySocketReadsThePullUpOrTheLastLevel) {
  simuno::PicShield shield(nullptr, true);
  EXPECT_EQ(shield.Chip(), nullptr);
  // The order matters: a released line keeps the level of the step before it, so each release is
  // checked right after the drive it should remember.
  const std::pair<simuno::UnoPorts, bool> steps[] = {
      {{0x02, 0x02, 0x80, 0x80}, true},   // D7 driven high
      {{0x02, 0x02, 0x00, 0x00}, true},   // released, no pull-up: stays high
      {{0x02, 0x02, 0x80, 0x00}, false},  // driven low
      {{0x02, 0x02, 0x00, 0x00}, false},  // released: stays low
      {{0x02, 0x02, 0x00, 0x80}, true},   // pull-up
  };
  std::uint64_t cycle = 0;
  for (const auto& [ports, level] : steps) {
    shield.PortsChanged(ports, cycle += 10);
    EXPECT_EQ(shield.DataPinLevel(), level) << cycle;
  }
}

TEST(PicTarget, DumpsMemoriesAsFilesAndHex) {
  PicTarget pic(*FindPicChip("pic16f628a"));
  pic.Program()[1] = 0x2345;
  pic.Eeprom()[2] = 0x5A;
  pic.SetConfigSpaceWord(0x2007, 0x3F62);
  IcspWire w(pic);
  // The refused entry gives refusals.txt something to hold and shows that the dump does not depend
  // on program mode.
  w.PowerUp(false);  // refused: VDD first
  qf::TempFolder folder("pic-dump");
  ASSERT_TRUE(pic.DumpMemories(folder.Path()));

  const std::string program = ReadFile(folder.File("program.bin"));
  // 2048 words of two bytes each, low byte first, so word 1 lies at offset 2 as 45 23.
  ASSERT_EQ(program.size(), 4096u);
  EXPECT_EQ(program.substr(2, 2), std::string("\x45\x23", 2));
  EXPECT_EQ(ReadFile(folder.File("eeprom.bin")).substr(0, 4), std::string("\xFF\xFF\x5A\xFF", 4));
  EXPECT_NE(ReadFile(folder.File("config.txt")).find("2006 1066\n2007 3F62\n"), std::string::npos);
  const std::string hex = ReadFile(folder.File("memory.hex"));
  EXPECT_EQ(hex.substr(0, 44), ":10000000FF3F4523FF3FFF3FFF3FFF3FFF3FFF3FD6\n");
  // Hex addresses count bytes, so word 2000 appears at 4000. The last four data bytes are 2006 and
  // 2007: 66 10 is 1066 and 62 3F is 3F62.
  EXPECT_NE(hex.find("\n:10400000FF3FFF3FFF3FFF3FFF3FFF3F6610623F25\n"), std::string::npos);
  // Each EEPROM byte takes a two-byte slot with a zero high byte, starting at byte address 4200.
  // The third slot therefore holds 5A 00.
  EXPECT_NE(hex.find("\n:10420000FF00FF005A00FF00FF00FF00FF00FF005B\n"), std::string::npos);
  EXPECT_EQ(hex.substr(hex.size() - 12), ":00000001FF\n");
  const std::string state = ReadFile(folder.File("state.txt"));
  EXPECT_NE(state.find("chip pic16f628a\ndevice-id 1066\n"), std::string::npos) << state;
  EXPECT_NE(state.find("code-protect off"), std::string::npos);
  EXPECT_NE(ReadFile(folder.File("refusals.txt")).find("program mode refused"), std::string::npos);
}

}  // namespace
