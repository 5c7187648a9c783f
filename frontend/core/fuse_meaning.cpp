/*
 * Turns raw fuse and lock bytes into words: the clock a low byte selects, the bits a value
 * programs and what a named bit does. DecodeClock picks the clock table of the part's family,
 * gathers the CKSEL number from the byte and returns a ClockMeaning, which Text, RunsAtLine and
 * NeedsSlowerIsp then read. MeaningLines joins the bit lists and the clock for display. The tables
 * are constant and the functions keep no state, so they can be called in any order.
 */
#include "frontend/core/fuse_meaning.h"

#include <array>

#include "common/hex_digits.h"

namespace qf {

namespace {

// One row covers a run of CKSEL numbers. Rows of one table must not overlap, since DecodeClock
// scans them all and a later match would overwrite an earlier one; a gap is allowed and gets a
// general text.
struct ClockSetting {
  std::uint8_t From, To;  // CKSEL values, both included
  ClockKind Kind;
  const char* Source;
  // 0 where no lowest speed is given, as for an external clock; NeedsSlowerIsp then does not call
  // the clock slow.
  std::uint32_t LowestHz;  // before the divider
  std::uint32_t Hz;        // an internal oscillator's speed; 0 for the others
};

using K = ClockKind;

// The crystal ranges by CKSEL3..1, as the m48-m328, tiny and newer mega datasheets give them.
#define QF_CRYSTAL_RANGES                                             \
  {8, 9, K::Crystal, "external crystal 0.4-0.9 MHz", 400000, 0},      \
      {10, 11, K::Crystal, "external crystal 0.9-3 MHz", 900000, 0},  \
      {12, 13, K::Crystal, "external crystal 3-8 MHz", 3000000, 0}, { \
    14, 15, K::Crystal, "external crystal 8-16 MHz", 8000000, 0       \
  }

// ATmega48/88/168/328P, 164P-1284P, 640-2561 (datasheet "Device Clocking Options Select").
constexpr ClockSetting kMega328[] = {
    {0, 0, K::ExternalClock, "external clock on XTAL1", 0, 0},
    {1, 1, K::Reserved, "reserved setting", 0, 0},
    {2, 2, K::Internal, "internal 8 MHz oscillator", 8000000, 8000000},
    {3, 3, K::Internal, "internal 128 kHz oscillator", 128000, 128000},
    {4, 5, K::Crystal, "low-frequency crystal 32.768 kHz", 32768, 0},
    {6, 7, K::Crystal, "full-swing crystal 0.4-20 MHz", 400000, 0},
    QF_CRYSTAL_RANGES,
};
// ATtiny25/45/85.
constexpr ClockSetting kTiny85[] = {
    {0, 0, K::ExternalClock, "external clock on CLKI", 0, 0},
    {1, 1, K::Internal, "PLL 16 MHz", 16000000, 16000000},
    {2, 2, K::Internal, "internal 8 MHz oscillator", 8000000, 8000000},
    {3, 3, K::Internal, "ATtiny15 mode, 6.4 MHz", 6400000, 6400000},
    {4, 4, K::Internal, "internal 128 kHz oscillator", 128000, 128000},
    {5, 5, K::Reserved, "reserved setting", 0, 0},
    {6, 7, K::Crystal, "low-frequency crystal 32.768 kHz", 32768, 0},
    QF_CRYSTAL_RANGES,
};
// ATtiny24/44/84.
constexpr ClockSetting kTiny84[] = {
    {0, 0, K::ExternalClock, "external clock on CLKI", 0, 0},
    {1, 1, K::Reserved, "reserved setting", 0, 0},
    {2, 2, K::Internal, "internal 8 MHz oscillator", 8000000, 8000000},
    {3, 3, K::Reserved, "reserved setting", 0, 0},
    {4, 4, K::Internal, "internal 128 kHz oscillator", 128000, 128000},
    {5, 5, K::Reserved, "reserved setting", 0, 0},
    {6, 7, K::Crystal, "low-frequency crystal 32.768 kHz", 32768, 0},
    QF_CRYSTAL_RANGES,
};
// ATtiny261/461/861.
constexpr ClockSetting kTiny861[] = {
    {0, 0, K::ExternalClock, "external clock on CLKI", 0, 0},
    {1, 1, K::Internal, "PLL 16 MHz", 16000000, 16000000},
    {2, 2, K::Internal, "internal 8 MHz oscillator", 8000000, 8000000},
    {3, 3, K::Internal, "internal 128 kHz oscillator", 128000, 128000},
    {4, 7, K::Crystal, "low-frequency crystal 32.768 kHz", 32768, 0},
    QF_CRYSTAL_RANGES,
};
// ATtiny2313/4313.
constexpr ClockSetting kTiny2313[] = {
    {0, 0, K::ExternalClock, "external clock on CLKI", 0, 0},
    {1, 1, K::Reserved, "reserved setting", 0, 0},
    {2, 2, K::Internal, "internal 4 MHz oscillator", 4000000, 4000000},
    {3, 3, K::Reserved, "reserved setting", 0, 0},
    {4, 4, K::Internal, "internal 8 MHz oscillator", 8000000, 8000000},
    {5, 5, K::Reserved, "reserved setting", 0, 0},
    {6, 6, K::Internal, "internal 128 kHz oscillator", 128000, 128000},
    {7, 7, K::Reserved, "reserved setting", 0, 0},
    QF_CRYSTAL_RANGES,
};
// ATtiny13: CKSEL1..0.
constexpr ClockSetting kTiny13[] = {
    {0, 0, K::ExternalClock, "external clock on CLKI", 0, 0},
    {1, 1, K::Internal, "internal 4.8 MHz oscillator", 4800000, 4800000},
    {2, 2, K::Internal, "internal 9.6 MHz oscillator", 9600000, 9600000},
    {3, 3, K::Internal, "internal 128 kHz oscillator", 128000, 128000},
};
// ATtiny88: CKSEL1..0, no crystal.
constexpr ClockSetting kTiny88[] = {
    {0, 0, K::ExternalClock, "external clock on CLKI", 0, 0},
    {1, 1, K::Reserved, "reserved setting", 0, 0},
    {2, 2, K::Internal, "internal 8 MHz oscillator", 8000000, 8000000},
    {3, 3, K::Internal, "internal 128 kHz oscillator", 128000, 128000},
};
// ATmega8/16/32/64/128/8515/8535, ATtiny26.
constexpr ClockSetting kMega8[] = {
    {0, 0, K::ExternalClock, "external clock on XTAL1", 0, 0},
    {1, 1, K::Internal, "internal 1 MHz oscillator", 1000000, 1000000},
    {2, 2, K::Internal, "internal 2 MHz oscillator", 2000000, 2000000},
    {3, 3, K::Internal, "internal 4 MHz oscillator", 4000000, 4000000},
    {4, 4, K::Internal, "internal 8 MHz oscillator", 8000000, 8000000},
    {5, 8, K::ExternalRc, "external RC oscillator", 0, 0},
    {9, 9, K::Crystal, "low-frequency crystal 32.768 kHz", 32768, 0},
    {10, 11, K::Crystal, "external crystal 0.4-0.9 MHz", 400000, 0},
    {12, 13, K::Crystal, "external crystal 0.9-3 MHz", 900000, 0},
    {14, 15, K::Crystal, "external crystal 3-8 MHz (to 16 MHz with CKOPT)", 3000000, 0},
};
// The other newer megas, CAN and USB parts: only what all their tables share.
constexpr ClockSetting kCrystalOrRc[] = {
    {0, 0, K::ExternalClock, "external clock on XTAL1", 0, 0},
    {2, 2, K::Internal, "internal 8 MHz oscillator", 8000000, 8000000},
    QF_CRYSTAL_RANGES,
};

#undef QF_CRYSTAL_RANGES

// Takes the row count from the array's type, so a table can grow without a second number to keep
// in step.
template <std::size_t N>
constexpr std::pair<const ClockSetting*, std::size_t> Table(const ClockSetting (&t)[N]) {
  return {t, N};
}

// The pointers stay valid for the whole run, as the tables have static storage. The switch has no
// default label, so a compiler that checks enum switches can point out a new family without a
// table. Unknown gives a null pointer, which DecodeClock turns into nullopt.
std::pair<const ClockSetting*, std::size_t> SettingsOf(ClockFamily family) {
  switch (family) {
    case ClockFamily::Mega328:
      return Table(kMega328);
    case ClockFamily::Tiny85:
      return Table(kTiny85);
    case ClockFamily::Tiny84:
      return Table(kTiny84);
    case ClockFamily::Tiny861:
      return Table(kTiny861);
    case ClockFamily::Tiny2313:
      return Table(kTiny2313);
    case ClockFamily::Tiny13:
      return Table(kTiny13);
    case ClockFamily::Tiny88:
      return Table(kTiny88);
    case ClockFamily::Mega8:
      return Table(kMega8);
    case ClockFamily::CrystalOrRc:
      return Table(kCrystalOrRc);
    case ClockFamily::Unknown:
      break;
  }
  return {nullptr, 0};
}

std::string SpeedText(std::uint32_t hz) {
  if (hz >= 1000000) {
    const std::uint32_t tenths = (hz + 50000) / 100000;
    return std::to_string(tenths / 10) +
           (tenths % 10 != 0 ? "." + std::to_string(tenths % 10) : "") + " MHz";
  }
  return std::to_string((hz + 500) / 1000) + " kHz";
}

struct NamedMeaning {
  const char* Prefix;  // a bit name, or the start of a numbered group (BOOTSZ0, BODLEVEL1)
  const char* Meaning;
};

// BitMeaning takes the first row whose prefix fits, so a prefix that begins another one would have
// to stand after it; none does now. Each text describes the programmed state and must also read
// well inside brackets, with ": off" behind it, and after a bit name in a danger line.
constexpr NamedMeaning kMeanings[] = {
    {"RSTDISBL", "the reset pin becomes an I/O pin; this shield can never program the chip again"},
    {"RSTDSBL", "the reset pin becomes an I/O pin; this shield can never program the chip again"},
    {"DWEN",
     "debugWIRE takes the reset pin; ISP is blocked until debugWIRE is turned off, "
     "which this shield cannot do"},
    {"SPIEN", "serial programming enabled (ISP cannot change it)"},
    {"CKDIV8", "clock divided by 8"},
    {"CKOUT", "clock output on CLKO"},
    {"CKSEL", "clock source select"},
    {"SUT", "start-up time"},
    {"CKOPT", "oscillator full swing"},
    {"PLLCK", "PLL as the system clock"},
    {"WDTON", "watchdog always on"},
    {"EESAVE", "EEPROM kept through a chip erase"},
    {"BOOTRST", "reset starts the boot loader"},
    {"BOOTSZ", "boot section size"},
    {"BODLEVEL", "brown-out detection level"},
    {"BODEN", "brown-out detection on"},
    {"JTAGEN", "JTAG on"},
    {"OCDEN", "on-chip debugging on"},
    {"SELFPRGEN", "self-programming on"},
    {"SPMEN", "self-programming on"},
    {"HWBE", "hardware boot pin on"},
    {"M103C", "ATmega103 compatibility mode"},
    {"M161C", "ATmega161 compatibility mode"},
    {"S8515C", "AT90S8515 compatibility mode"},
    {"S8535C", "AT90S8535 compatibility mode"},
    {"FSTRT", "short start-up time"},
    {"RCEN", "internal RC oscillator as the clock"},
    {"PSC", "PSC outputs at reset"},
    {"LB", "flash and EEPROM locked against programming until a chip erase"},
    {"BLB0", "application section locked against the boot loader"},
    {"BLB1", "boot section locked against the boot loader"},
};

}  // namespace

// CheckClock compares these texts to see whether the clock changes, so whatever is left out here
// goes unnoticed there. The speed is added only with the divider on, because the source's own text
// already names the undivided one: "internal 8 MHz oscillator, CKDIV8 on: about 1 MHz".
std::string ClockMeaning::Text() const {
  std::string text = Source;
  if (HasDivider) text += Divided ? ", CKDIV8 on" : ", CKDIV8 off";
  if (Hz != 0 && Divided) text += ": about " + SpeedText(Hz);
  return text;
}

// Gives nullopt for a family without a table or a part without a low byte. On an ATmega328P a low
// byte of 62 has CKSEL 2 and CKDIV8 at 0: the internal 8 MHz oscillator, divided, so LowestHz and
// Hz both end at 1000000.
std::optional<ClockMeaning> DecodeClock(const AvrFuseRow& row, std::uint8_t low) {
  const auto [settings, count] = SettingsOf(row.Clock);
  const FuseByteData& lowByte = FuseByteOf(row, FuseRow::Low);
  if (settings == nullptr || lowByte.Memory == nullptr) return std::nullopt;
  std::uint8_t cksel = 0;
  for (int i = 0; i < 4; ++i) {
    // The CKSEL bits are found by name, as their places differ between parts. A part with only
    // CKSEL1..0 leaves the upper two at 0, so its number stays within 0 to 3 as its table expects.
    const int bit = FuseBitIndex(lowByte, "CKSEL" + std::to_string(i));
    // The number is built from the raw bits, where an unprogrammed bit counts as 1, and not from
    // the programmed ones.
    if (bit >= 0 && ((low >> bit) & 1)) cksel |= static_cast<std::uint8_t>(1u << i);
  }
  ClockMeaning meaning;
  // Stays in place when no row covers the number, such as CKSEL 3 in kCrystalOrRc. With the number
  // in the text, two such settings still differ for CheckClock.
  meaning.Source = "clock setting CKSEL " + std::to_string(cksel) + " (see the datasheet)";
  for (std::size_t i = 0; i < count; ++i) {
    if (cksel >= settings[i].From && cksel <= settings[i].To) {
      meaning.Kind = settings[i].Kind;
      meaning.Source = settings[i].Source;
      meaning.LowestHz = settings[i].LowestHz;
      meaning.Hz = settings[i].Hz;
    }
  }
  const int divider = FuseBitIndex(lowByte, "CKDIV8");
  meaning.HasDivider = divider >= 0;
  // CKDIV8 works when programmed, that is at 0; a part without the bit is never divided.
  meaning.Divided = divider >= 0 && ((low >> divider) & 1) == 0;
  if (meaning.Divided) {
    // The tables hold speeds before the divider, so both are scaled here, once. A 0 stays 0 and
    // keeps its sense of no known speed.
    meaning.LowestHz /= 8;
    meaning.Hz /= 8;
  }
  return meaning;
}

// Names a speed only for an internal oscillator, where Hz is set; for a clock from outside it says
// just what the chip is set for.
std::string RunsAtLine(const ClockMeaning& clock) {
  const std::string source = clock.Source + (clock.Divided ? " with CKDIV8" : "");
  if (clock.Hz != 0) return "The chip runs at about " + SpeedText(clock.Hz) + ": " + source + ".";
  return "The chip is set for " + source + ".";
}

// One SCK period must last at least four chip clocks. The division turns the bit clock, as a
// period in microseconds, into Hz: a period of 10 would give 100000 and a limit of 400000. The
// lowest speed of the range is used, since the crystal actually fitted is not known.
bool NeedsSlowerIsp(const ClockMeaning& clock) {
  return clock.LowestHz != 0 && clock.LowestHz < 4u * (1000000u / kFuseBitClock);
}

// Both digits are always written, so 5 gives "05".
std::string HexPair(std::uint8_t value) {
  return {kHexDigits[value >> 4], kHexDigits[value & 0xF]};
}

std::string ProgrammedBitsLine(const FuseByteData& data, std::uint8_t value) {
  std::string line = std::string(data.Memory) + " " + HexPair(value) + ":";
  bool any = false;
  for (int i = 0; i < 8; ++i) {
    // Unnamed bits are left out even when they are 0, so a value with only such bits at 0 also
    // ends in "nothing programmed".
    if (data.Bits[i] != nullptr && ((value >> i) & 1) == 0) {
      line += std::string(" ") + data.Bits[i];
      any = true;
    }
  }
  line += any ? " programmed" : " nothing programmed";
  return line;
}

// Empty when no row fits, and BitChange then leaves out the brackets. The result points to a
// string literal, so a caller may keep it.
std::string_view BitMeaning(std::string_view name) {
  for (const NamedMeaning& m : kMeanings) {
    // Compares only the start of the name, so BOOTSZ0 and BOOTSZ1 share one row. A name shorter
    // than the prefix cannot match, as substr then gives the whole name.
    if (name.substr(0, std::string_view(m.Prefix).size()) == m.Prefix) return m.Meaning;
  }
  return {};
}

// Bytes the part lacks or that have no value are passed over, so a partial read still gives lines
// for the rest.
std::vector<std::string> MeaningLines(const AvrFuseRow& row, const FuseValues& values) {
  std::vector<std::string> lines;
  for (int r = 0; r < kFuseRowCount; ++r) {
    const FuseByteData& data = row.Bytes[r];
    if (data.Memory != nullptr && values.Bytes[r]) {
      lines.push_back("  " + ProgrammedBitsLine(data, *values.Bytes[r]));
    }
  }
  // The clock line comes last and needs the low byte; without that byte, or when DecodeClock gives
  // nothing, it is left out.
  if (const auto& low = values.Bytes[static_cast<int>(FuseRow::Low)]) {
    if (const auto clock = DecodeClock(row, *low)) lines.push_back("  clock: " + clock->Text());
  }
  return lines;
}

}  // namespace qf
