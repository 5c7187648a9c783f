// The fuse guard's classes per family, and what values mean in words.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frontend/core/fuse_guard.h"
#include "frontend/core/fuse_meaning.h"

namespace qf {
namespace {

// Puts all parts of a check into one text, so that a case can look for its phrase without saying
// which list it belongs to.
std::string Joined(const FuseWriteCheck& check) {
  std::string all = check.Refusal + "\n";
  for (const auto* lines : {&check.Changes, &check.Dangers, &check.Notes}) {
    for (const std::string& line : *lines) all += line + "\n";
  }
  return all;
}

// Each case changes a single byte against the factory values, so the level found comes from that
// byte alone. A fuse bit counts as programmed when it is 0.
TEST(FuseGuard, ClassesPerFamily) {
  using G = GuardLevel;
  // Row is the index into FuseValues::Bytes: 0 low, 1 high, 2 extended, 3 lock.
  struct Case {
    const char* Part;
    int Row;
    int Value;
    G Level;
    const char* Says;  // a piece of the refusal, a change, a danger or a note
  };
  // The high byte D9 is 1101 1001. 59 clears bit 7 (RSTDISBL), 99 clears bit 6 (DWEN), D8 clears
  // bit 0 (BOOTRST), and F9 sets bit 5, which would unprogram SPIEN. Unused bits are forced to 1
  // before writing: 05 with its upper five bits set becomes FD, a value equal to the factory one.
  const Case cases[] = {
      // ATmega328P, against its factory values 62 D9 FF FF.
      {"m328p", 1, 0x59, G::TypeName,
       "RSTDISBL: the reset pin becomes an I/O pin; this shield can never program the chip "
       "again"},
      {"m328p", 1, 0xF9, G::Refused, "SPIEN cannot be changed over ISP"},
      {"m328p", 1, 0x99, G::Danger, "DWEN: debugWIRE takes the reset pin"},
      {"m328p", 1, 0xD8, G::Plain, "hfuse BOOTRST programmed (reset starts the boot loader)"},
      {"m328p", 0, 0xE2, G::Plain, "lfuse CKDIV8 unprogrammed (clock divided by 8: off)"},
      {"m328p", 0, 0x60, G::Danger, "the chip runs only with a clock on XTAL1"},
      {"m328p", 0, 0xFF, G::Danger, "external crystal 8-16 MHz: the chip runs only with a crystal"},
      {"m328p", 0, 0xE3, G::Danger, "too slow for F4's ISP clock"},
      {"m328p", 3, 0xFC, G::Danger, "LB1: flash and EEPROM locked"},
      {"m328p", 2, 0x05, G::Plain, "efuse 05 is written FD"},
      // ATmega8: RSTDISBL in bit 7 of the high byte, no extended byte.
      {"m8", 1, 0x59, G::TypeName, "RSTDISBL: the reset pin becomes an I/O pin"},
      {"m8", 2, 0xFF, G::Refused, "The atmega8 has no extended fuse byte."},
      {"m8", 0, 0xE0, G::Danger, "external clock on XTAL1"},
      {"m8", 0, 0xE4, G::Plain, "clock: internal 8 MHz oscillator (was internal 1 MHz oscillator)"},
      // ATtiny13: RSTDISBL in bit 0 of the high byte, SPIEN in the low byte.
      {"t13", 1, 0xFE, G::TypeName, "RSTDISBL: the reset pin becomes an I/O pin"},
      {"t13", 1, 0xF7, G::Danger, "DWEN"},
      {"t13", 0, 0x6B, G::Danger, "internal 128 kHz oscillator, CKDIV8 on: about 16 kHz: too slow"},
      {"t13", 0, 0xEA, G::Refused, "SPIEN cannot be changed over ISP"},
      {"t13", 1, 0x1F, G::Plain, "hfuse 1F is written FF"},
      // ATtiny2313: RSTDISBL bit 0, DWEN bit 7.
      {"t2313", 1, 0xDE, G::TypeName, "RSTDISBL"},
      {"t2313", 1, 0x5F, G::Danger, "DWEN"},
      {"t2313", 0, 0x66, G::Danger, "internal 128 kHz oscillator"},
      // ATtiny85.
      {"t85", 1, 0x5F, G::TypeName, "RSTDISBL"},
      {"t85", 0, 0x64, G::Danger, "about 16 kHz"},
      {"t85", 0, 0xE1, G::Plain, "clock: PLL 16 MHz, CKDIV8 off"},
      // ATmega2560: no RSTDISBL or DWEN; unused extended bits stay 1.
      {"m2560", 1, 0x19, G::Plain, "hfuse OCDEN programmed"},
      {"m2560", 2, 0x00, G::Plain, "efuse 00 is written F8"},
      // ATmega169: the reserved bit 0 of the extended byte stays 1.
      {"m169", 2, 0xFE, G::Plain, "efuse FE is written FF"},
      // AT90S2313: its fuse byte cannot be written over ISP; its lock bits sit in bits 1 and 2.
      {"2313", 0, 0xDE, G::Refused, "The fuse byte of the at90s2313 cannot be written over ISP."},
      {"2313", 3, 0xF9, G::Danger, "LB1: flash and EEPROM locked"},
  };
  for (const Case& c : cases) {
    const AvrFuseRow& row = *AvrFuseRowOf(c.Part);
    // Two cases expect the full device name in the refusal, so it is supplied for them; the others
    // never look for it. The std::string makes == compare the characters instead of two pointers.
    const std::string name = c.Part == std::string("m8")     ? "atmega8"
                             : c.Part == std::string("2313") ? "at90s2313"
                                                             : c.Part;
    // Bytes left unset are not part of the write, so they can add no change or danger of their
    // own.
    FuseValues wanted;
    wanted.Bytes[c.Row] = static_cast<std::uint8_t>(c.Value);
    const FuseWriteCheck check = CheckFuseWrite(row, name, wanted, FactoryValues(row));
    const std::string all = Joined(check);
    // The message prints the value in decimal, so a failing 0x59 shows up as 89.
    EXPECT_EQ(check.Level, c.Level) << c.Part << " " << c.Value << "\n" << all;
    EXPECT_NE(all.find(c.Says), std::string::npos) << c.Part << " " << c.Value << "\n" << all;
  }
}

// The fresh settings' values (low and high 00 on an ATmega328P) program RSTDISBL: only the
// typed device name writes them.
TEST(FuseGuard, FreshDefaultsNeedTheTypedName) {
  const AvrFuseRow& row = *AvrFuseRowOf("m328p");
  FuseValues wanted;
  // Clearing the whole high byte also programs DWEN, but RSTDISBL asks for more and sets the
  // level. SPIEN is already 0 in D9, so it does not change and nothing is refused.
  wanted.Bytes[0] = 0;
  wanted.Bytes[1] = 0;
  const FuseWriteCheck check = CheckFuseWrite(row, "atmega328p", wanted, FactoryValues(row));
  EXPECT_EQ(check.Level, GuardLevel::TypeName);
  // The last argument says whether the reference was read from the chip; false makes the text name
  // the factory values instead. The "was" values come from the reference, and only the two bytes
  // set above are listed.
  const std::string text = FuseWarningText("atmega328p", row, check, FactoryValues(row), false);
  EXPECT_NE(text.find("Write to the atmega328p:\nlfuse 00 (was 62), hfuse 00 (was D9)\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("DANGER: RSTDISBL"), std::string::npos) << text;
  EXPECT_NE(text.find("Nothing was read: changes against the factory values"), std::string::npos);
  EXPECT_NE(text.find("type atmega328p below"), std::string::npos) << text;
}

// The reference is what was read: a bit the chip already has is no change.
TEST(FuseGuard, ComparesWithTheValuesRead) {
  const AvrFuseRow& row = *AvrFuseRowOf("m328p");
  // Against the factory 62, writing E2 would unprogram CKDIV8. With E2 as the value read, the same
  // write changes nothing.
  FuseValues read = FactoryValues(row);
  read.Bytes[0] = 0xE2;
  FuseValues wanted;
  wanted.Bytes[0] = 0xE2;
  const FuseWriteCheck same = CheckFuseWrite(row, "atmega328p", wanted, read);
  EXPECT_EQ(same.Level, GuardLevel::Plain);
  EXPECT_TRUE(same.Changes.empty());
  EXPECT_NE(FuseWarningText("atmega328p", row, same, read, true)
                .find("lfuse E2 (unchanged)\nChanges against the values last read:\n  none\n"),
            std::string::npos);
}

TEST(FuseGuard, ReadBackMismatchesNameTheBits) {
  // E2 and 62 differ in bit 7, which is CKDIV8. FD and 05 differ only in the upper five bits,
  // unused on this chip; their low three bits are 101 in both. The high and lock bytes were not
  // written, so their absence from the read is no mismatch.
  const AvrFuseRow& row = *AvrFuseRowOf("m328p");
  FuseValues written, back;
  written.Bytes[0] = 0xE2;
  written.Bytes[2] = 0xFD;
  back.Bytes[0] = 0x62;
  back.Bytes[2] = 0x05;  // unused bits read as 0 on some chips: not a mismatch
  EXPECT_EQ(ReadBackMismatches(row, written, back),
            (std::vector<std::string>{"lfuse reads back 62, not E2: CKDIV8 is programmed"}));
  back.Bytes[0] = 0xE2;
  EXPECT_TRUE(ReadBackMismatches(row, written, back).empty());
  // A byte that was written but has no value read back is reported, since nothing confirms it.
  back.Bytes[2].reset();
  EXPECT_EQ(ReadBackMismatches(row, written, back),
            (std::vector<std::string>{"efuse was not read back"}));
}

TEST(FuseMeaning, ClockInWords) {
  struct Case {
    const char* Part;
    std::uint8_t Low;
    const char* Text;
  };
  // The low byte alone gives the clock. With CKDIV8 programmed the frequency is divided by 8: 8
  // MHz becomes 1 MHz, 128 kHz becomes 16 kHz, 9.6 MHz becomes 1.2 MHz. The m8 texts carry no
  // CKDIV8 part.
  const Case cases[] = {
      {"m328p", 0x62, "internal 8 MHz oscillator, CKDIV8 on: about 1 MHz"},
      {"m328p", 0xFF, "external crystal 8-16 MHz, CKDIV8 off"},
      {"m328p", 0xE3, "internal 128 kHz oscillator, CKDIV8 off"},
      {"m328p", 0x63, "internal 128 kHz oscillator, CKDIV8 on: about 16 kHz"},
      {"m328p", 0xE0, "external clock on XTAL1, CKDIV8 off"},
      {"t13", 0x6A, "internal 9.6 MHz oscillator, CKDIV8 on: about 1.2 MHz"},
      {"t2313", 0x64, "internal 8 MHz oscillator, CKDIV8 on: about 1 MHz"},
      {"t85", 0x62, "internal 8 MHz oscillator, CKDIV8 on: about 1 MHz"},
      {"m8", 0xE1, "internal 1 MHz oscillator"},
      {"m8", 0xFF, "external crystal 3-8 MHz (to 16 MHz with CKOPT)"},
      {"m2560", 0xFF, "external crystal 8-16 MHz, CKDIV8 off"},
  };
  for (const Case& c : cases) {
    const auto clock = DecodeClock(*AvrFuseRowOf(c.Part), c.Low);
    // Stops the test here when no clock was decoded, because the next line reads through the
    // result.
    ASSERT_TRUE(clock) << c.Part;
    // Without int{} the std::uint8_t would be printed as a character.
    EXPECT_EQ(clock->Text(), c.Text) << c.Part << " " << int{c.Low};
  }
  // A part whose low byte has no clock to decode gives an empty result, so callers have to test it
  // before use.
  EXPECT_FALSE(DecodeClock(*AvrFuseRowOf("2313"), 0xFF));
  // 63 and E3 differ only in bit 7: at 0 the 128 kHz are divided to 16, at 1 they are used as they
  // are.
  EXPECT_EQ(RunsAtLine(*DecodeClock(*AvrFuseRowOf("m328p"), 0x63)),
            "The chip runs at about 16 kHz: internal 128 kHz oscillator with CKDIV8.");
  EXPECT_EQ(RunsAtLine(*DecodeClock(*AvrFuseRowOf("m328p"), 0xE3)),
            "The chip runs at about 128 kHz: internal 128 kHz oscillator.");
}

TEST(FuseMeaning, ProgrammedBitsByName) {
  // 62 is 0110 0010, with zeros in bits 0, 2, 3, 4 and 7; D9 has them in bits 1, 2 and 5. The
  // names are listed from the lowest bit up. The extended byte is left unset and so gets no line.
  const AvrFuseRow& row = *AvrFuseRowOf("m328p");
  FuseValues values;
  values.Bytes[0] = 0x62;
  values.Bytes[1] = 0xD9;
  values.Bytes[3] = 0xFF;
  EXPECT_EQ(MeaningLines(row, values),
            (std::vector<std::string>{
                "  lfuse 62: CKSEL0 CKSEL2 CKSEL3 SUT0 CKDIV8 programmed",
                "  hfuse D9: BOOTSZ0 BOOTSZ1 SPIEN programmed", "  lock FF: nothing programmed",
                "  clock: internal 8 MHz oscillator, CKDIV8 on: about 1 MHz"}));
}

}  // namespace
}  // namespace qf
