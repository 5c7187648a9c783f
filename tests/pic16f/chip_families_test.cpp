// The firmware's chip algorithms against the bench's PIC models, one part of each family on a
// bench of its own: identified, erased, written through WRITEBIN and WRITE, read back through
// READBIN and READ, and the model's memories compared with what was written, with no command,
// timing or power order refused by the model.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/pic16f/programmer_link.h"
#include "tests/support/bench_process.h"
#include "tests/support/pic_host_tool.h"

namespace {

using namespace std::chrono_literals;
using Words = std::map<std::uint16_t, std::uint16_t>;  // protocol address to word

std::string Hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
  return text;
}

// Contiguous runs of an image.
std::vector<std::pair<std::uint16_t, std::vector<std::uint16_t>>> Runs(const Words& words) {
  std::vector<std::pair<std::uint16_t, std::vector<std::uint16_t>>> runs;
  for (const auto& [address, word] : words) {
    if (runs.empty() || runs.back().first + runs.back().second.size() != address) {
      runs.push_back({address, {}});
    }
    runs.back().second.push_back(word);
  }
  return runs;
}

// As the host does it: a run of five words goes as WRITE (its packet length would be an LF).
bool Burn(qf::test::ProgrammerLink& link, const Words& words, bool force = false) {
  for (const auto& [address, run] : Runs(words)) {
    const bool ok =
        run.size() == 5 ? link.Write(address, run, force) : link.WriteBin(address, run, force);
    if (!ok) {
      ADD_FAILURE() << "writing " << run.size() << " words at " << Hex4(address) << " failed";
      return false;
    }
  }
  return true;
}

std::vector<std::uint16_t> DumpedProgram(const qf::test::BenchProcess& bench) {
  const std::string bytes = bench.DumpedText("program.bin");
  std::vector<std::uint16_t> words;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    words.push_back(static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                               static_cast<std::uint8_t>(bytes[i + 1]) << 8));
  }
  return words;
}

struct Part {
  const char* Target;
  const char* DeviceId;  // what DEVICE reports, revision bits included ("0000": none)
  std::uint16_t ProgramWords;
  std::uint16_t DataBytes;
  std::uint16_t LastConfig;  // 2007 or 2008
};

struct FamilyCase {
  const char* Name;
  Part Chip;
  Words Config;  // config words written and how they read back (same value unless below)
  Words ConfigRead;
  bool WholeProgram = false;  // every program word instead of a few runs
};

// A program image of runs that start and end inside latch blocks and cross packet
// boundaries, one run of five words (WRITE), and the top of memory.
Words ProgramImage(const Part& part, bool whole, std::uint16_t reserved) {
  Words words;
  auto put = [&](std::uint16_t first, unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
      const auto address = static_cast<std::uint16_t>(first + i);
      if (address != reserved) {
        words[address] = static_cast<std::uint16_t>((address * 0x2F1 + 0x1A5) & 0x3FFF);
      }
    }
  };
  if (whole) {
    put(0, part.ProgramWords);
    return words;
  }
  put(0x0003, 75);
  put(0x0061, 5);
  put(static_cast<std::uint16_t>(part.ProgramWords - 13), 13);
  return words;
}

Words DataImage(const Part& part) {
  Words words;
  for (unsigned i = 0; i < 21; ++i) {
    words[static_cast<std::uint16_t>(0x2100 + i)] = static_cast<std::uint16_t>((i * 71 + 3) & 0xFF);
  }
  for (unsigned i = part.DataBytes - 5; i < part.DataBytes; ++i) {
    words[static_cast<std::uint16_t>(0x2100 + i)] = static_cast<std::uint16_t>(0xA0 + i % 16);
  }
  return words;
}

class Family : public testing::TestWithParam<FamilyCase> {};

TEST_P(Family, WritesAndReadsBackWhatItWrote) {
  const FamilyCase& c = GetParam();
  const Part& part = c.Chip;
  qf::test::BenchProcess bench(PIC16F_FIRMWARE, part.Target, 240);
  ASSERT_FALSE(bench.Port().empty());
  qf::test::ProgrammerLink link(bench);
  ASSERT_EQ(link.Command("PROGRAM_PIC_VERSION"), "ProgramPIC 1.0");

  // Identified by DEVICE, or (16F84, no ID) chosen by name.
  ASSERT_EQ(link.Command("DEVICE"), "OK");
  auto body = link.Body();
  ASSERT_TRUE(body);
  ASSERT_GE(body->size(), 2u);
  EXPECT_EQ((*body)[0], "DeviceID: " + std::string(part.DeviceId));
  const std::string name = std::string("DeviceName: ") + part.Target;
  if (std::string(part.DeviceId) == "0000") {
    EXPECT_NE((*body)[1], name);
    ASSERT_EQ(link.Command(std::string("SETDEVICE ") + part.Target), "OK");
    body = link.Body();
    ASSERT_TRUE(body);
    ASSERT_FALSE(body->empty());
    EXPECT_EQ((*body)[0], name);
  } else {
    EXPECT_EQ((*body)[1], name);
  }

  ASSERT_EQ(link.Command("ERASE", 10s), "OK");
  // The calibrated parts' OSCCAL word is skipped unless forced, as the host skips it.
  const bool calibrated =
      std::string(part.Target).starts_with("pic12f6") || std::string(part.Target) == "pic16f630";
  const std::uint16_t osccal =
      calibrated ? static_cast<std::uint16_t>(part.ProgramWords - 1) : 0xFFFF;
  const Words program = ProgramImage(part, c.WholeProgram, osccal);
  const Words data = DataImage(part);
  Words config = {{0x2000, 0x0012}, {0x2001, 0x0345}, {0x2002, 0x1678}, {0x2003, 0x3ABC},
                  {0x2004, 0x3FFF}, {0x2005, 0x3FFF}, {0x2006, 0x3FFF}};  // 2004-2006 skipped
  config.insert(c.Config.begin(), c.Config.end());
  // Program, then data, then config, as the host orders them.
  ASSERT_TRUE(Burn(link, program));
  ASSERT_TRUE(Burn(link, data));
  ASSERT_TRUE(Burn(link, config));

  Words expectedConfig = {{0x2000, 0x0012}, {0x2001, 0x0345}, {0x2002, 0x1678}, {0x2003, 0x3ABC}};
  for (const auto& [address, word] : c.Config) {
    expectedConfig[address] = c.ConfigRead.count(address) ? c.ConfigRead.at(address) : word;
  }
  // Read back through the protocol: each run in one READBIN, and a few words through READ.
  for (const Words* image : std::initializer_list<const Words*>{&program, &data, &expectedConfig}) {
    for (const auto& [address, run] : Runs(*image)) {
      const auto got = link.ReadBin(address, static_cast<std::uint16_t>(address + run.size() - 1));
      ASSERT_TRUE(got) << "READBIN at " << Hex4(address);
      EXPECT_EQ(*got, run) << "READBIN at " << Hex4(address);
    }
  }
  EXPECT_EQ(link.Command("READ 2100-2101"), "OK");
  EXPECT_EQ(link.Body(),
            std::vector<std::string>{Hex4(data.at(0x2100)) + " " + Hex4(data.at(0x2101))});
  EXPECT_EQ(link.Command("PWROFF"), "OK");
  ASSERT_EQ(bench.Stop(), 0);

  EXPECT_EQ(bench.DumpedText("refusals.txt"), "");
  const auto state = qf::test::KeyedLines(bench.DumpedText("state.txt"));
  const std::vector<std::uint16_t> dumped = DumpedProgram(bench);
  ASSERT_EQ(dumped.size(), part.ProgramWords);
  for (std::uint16_t a = 0; a < part.ProgramWords; ++a) {
    std::uint16_t expected = program.count(a) ? program.at(a) : 0x3FFF;
    if (a == osccal) {
      // ERASE kept the factory value.
      const std::string osc = state.at("osccal");
      ASSERT_EQ(osc.substr(0, 4), osc.substr(osc.size() - 4)) << osc;
      expected = static_cast<std::uint16_t>(std::stoul(osc.substr(0, 4), nullptr, 16));
    }
    if (dumped[a] != expected) {
      ADD_FAILURE() << "program word " << Hex4(a) << " is " << Hex4(dumped[a]) << ", expected "
                    << Hex4(expected);
      break;
    }
  }
  const std::string eeprom = bench.DumpedText("eeprom.bin");
  ASSERT_EQ(eeprom.size(), part.DataBytes);
  for (std::uint16_t i = 0; i < part.DataBytes; ++i) {
    const auto address = static_cast<std::uint16_t>(0x2100 + i);
    EXPECT_EQ(static_cast<std::uint8_t>(eeprom[i]), data.count(address) ? data.at(address) : 0xFF)
        << Hex4(address);
  }
  const auto dumpedConfig = qf::test::KeyedLines(bench.DumpedText("config.txt"));
  for (const auto& [address, word] : expectedConfig) {
    EXPECT_EQ(dumpedConfig.count(Hex4(address)) ? dumpedConfig.at(Hex4(address)) : "none",
              Hex4(word))
        << Hex4(address);
  }
  EXPECT_EQ(state.at("code-protect"), "off");
}

// Config values keep code and data protection off. 12F6xx: bandgap bits 13:12 are the chip's
// (not forced); unimplemented bits read 0 there and 1 on the others.
INSTANTIATE_TEST_SUITE_P(
    Pic16f, Family,
    testing::Values(
        FamilyCase{"Pic12f675",
                   {"pic12f675", "0FC3", 1024, 128, 0x2007},
                   {{0x2007, 0x01B4}},
                   {{0x2007, 0x11B4}}},
        FamilyCase{"Pic16f630",
                   {"pic16f630", "10C1", 1024, 128, 0x2007},
                   {{0x2007, 0x31B4}},
                   {{0x2007, 0x21B4}}},
        FamilyCase{"Pic16f84", {"pic16f84", "0000", 1024, 64, 0x2007}, {{0x2007, 0x3FF9}}, {}},
        FamilyCase{"Pic16f84a", {"pic16f84a", "0562", 1024, 64, 0x2007}, {{0x2007, 0x3FF2}}, {}},
        FamilyCase{"Pic16f628", {"pic16f628", "07C3", 2048, 128, 0x2007}, {{0x2007, 0x3F62}}, {}},
        FamilyCase{"Pic16f628a", {"pic16f628a", "1066", 2048, 128, 0x2007}, {{0x2007, 0x3F62}}, {}},
        FamilyCase{"Pic16f88",
                   {"pic16f88", "0765", 4096, 256, 0x2008},
                   {{0x2007, 0x3F6A}, {0x2008, 0x3FFE}},
                   {}},
        // Internal oscillator with MCLR off: only a VPP-first entry reaches program mode.
        FamilyCase{"Pic16f690", {"pic16f690", "1405", 4096, 256, 0x2007}, {{0x2007, 0x3FD4}}, {}},
        FamilyCase{"Pic16f877", {"pic16f877", "09A1", 8192, 256, 0x2007}, {{0x2007, 0x3F72}}, {}},
        FamilyCase{"Pic16f877a", {"pic16f877a", "0E23", 8192, 256, 0x2007}, {{0x2007, 0x3F72}}, {}},
        FamilyCase{"Pic16f887",
                   {"pic16f887", "2085", 8192, 256, 0x2008},
                   {{0x2007, 0x2FD4}, {0x2008, 0x3EFF}},
                   {}},
        FamilyCase{"Pic16f887WholeProgram",
                   {"pic16f887", "2085", 8192, 256, 0x2008},
                   {{0x2007, 0x2FD4}, {0x2008, 0x3EFF}},
                   {},
                   true},
        FamilyCase{"Pic16f877aWholeProgram",
                   {"pic16f877a", "0E23", 8192, 256, 0x2007},
                   {{0x2007, 0x3F72}},
                   {},
                   true}),
    [](const testing::TestParamInfo<FamilyCase>& info) { return std::string(info.param.Name); });

// A conversation: each command and every line of its answer ("." included), PENDING skipped.
struct Step {
  std::string Command;
  std::vector<std::string> Answer;
};

struct ScriptCase {
  const char* Name;
  const char* Target;
  std::vector<std::string> BenchArgs;
  std::vector<Step> Steps;
  std::map<std::string, std::string> State;  // lines of the model's state.txt afterwards
  bool NoRefusals = true;
};

class Script : public testing::TestWithParam<ScriptCase> {};

TEST_P(Script, AnswersAndLeavesTheChipAsExpected) {
  const ScriptCase& c = GetParam();
  qf::test::BenchProcess bench(PIC16F_FIRMWARE, c.Target, 120, c.BenchArgs);
  ASSERT_FALSE(bench.Port().empty());
  qf::test::ProgrammerLink link(bench);
  for (const Step& step : c.Steps) {
    if (step.Answer.empty()) {
      // Only its OK matters here; the rest of the answer is read and dropped.
      ASSERT_EQ(link.Command(step.Command, 10s), "OK") << step.Command;
      ASSERT_TRUE(link.Body()) << step.Command;
      continue;
    }
    std::vector<std::string> got{link.Command(step.Command, 10s)};
    while (got.size() < step.Answer.size()) {
      const auto line = link.Line();
      if (!line) {
        break;
      }
      got.push_back(*line);
    }
    EXPECT_EQ(got, step.Answer) << step.Command;
  }
  // Nothing more than the answers.
  EXPECT_EQ(link.Receive(1, 300ms), "");
  ASSERT_EQ(bench.Stop(), 0);
  if (c.NoRefusals) {
    EXPECT_EQ(bench.DumpedText("refusals.txt"), "");
  }
  const auto state = qf::test::KeyedLines(bench.DumpedText("state.txt"));
  for (const auto& [key, value] : c.State) {
    EXPECT_EQ(state.count(key) ? state.at(key) : "none", value) << key;
  }
}

const std::vector<std::string> kOk{"OK"};
const std::vector<std::string> kError{"ERROR"};
std::vector<std::string> Read(const std::string& words) { return {"OK", words, "."}; }
const Step kSet675{
    "SETDEVICE pic12f675",
    {"OK", "DeviceName: pic12f675", "ProgramRange: 0000-03FF", "ConfigRange: 2000-2007",
     "DataRange: 2100-217F", "ReservedRange: 03FF-03FF", "ConfigSave: 3000", "."}};

// A chip with code protection on reads 0; ERASE takes the protection away with the rest,
// whichever erase its family has.
ScriptCase ProtectionErased(const char* name, const char* target, const char* protectingConfig) {
  return {name,
          target,
          {},
          {{std::string("SETDEVICE ") + target, {}},
           {"WRITE 0 1234", kOk},
           {"WRITE 2100 5A", kOk},
           {std::string("WRITE 2007 ") + protectingConfig, kOk},
           {"READ 0", Read("0000")},
           {"ERASE", kOk},
           {"READ 0-1", Read("3FFF 3FFF")},
           {"READ 2100", Read("00FF")}},
          {{"code-protect", "off"}, {"data-protect", "off"}}};
}

// The 12F675's factory OSCCAL is 3458 and its bandgap bits 1000; the 16F630's 3470 and 2000.
INSTANTIATE_TEST_SUITE_P(
    Pic16f, Script,
    testing::Values(
        ProtectionErased("ProtectionErased12f675", "pic12f675", "017F"),
        ProtectionErased("ProtectionErased16f84", "pic16f84", "000F"),
        ProtectionErased("ProtectionErased16f84a", "pic16f84a", "000F"),
        ProtectionErased("ProtectionErased16f628", "pic16f628", "0362"),
        ProtectionErased("ProtectionErased16f628a", "pic16f628a", "1F62"),
        ProtectionErased("ProtectionErased16f88", "pic16f88", "1F6A"),
        ProtectionErased("ProtectionErased16f690", "pic16f690", "3F94"),
        ProtectionErased("ProtectionErased16f877", "pic16f877", "0F42"),
        ProtectionErased("ProtectionErased16f877a", "pic16f877a", "1F72"),
        ProtectionErased("ProtectionErased16f887", "pic16f887", "2F94"),
        ScriptCase{"EraseKeepsCalibration",
                   "pic12f675",
                   {},
                   {kSet675,
                    {"WRITE 0 1234", kOk},
                    {"ERASE", kOk},
                    {"READ 0", Read("3FFF")},
                    {"READ 3FF", Read("3458")},
                    {"READ 2007", Read("11FF")},
                    // Not forced: OSCCAL is left alone and 2007 gets the chip's bandgap bits.
                    {"WRITE 3FF 3400", kOk},
                    {"WRITE 2007 21B4", kOk},
                    {"READ 3FE-3FF", Read("3FFF 3458")},
                    {"READ 2007", Read("11B4")}},
                   {{"osccal", "3458 factory 3458"}, {"bandgap", "1000 factory 1000"}}},
        ScriptCase{"EraseKeepsCalibration16f630",
                   "pic16f630",
                   {},
                   {{"DEVICE",
                     {"OK", "DeviceID: 10C1", "DeviceName: pic16f630", "ProgramRange: 0000-03FF",
                      "ConfigRange: 2000-2007", "DataRange: 2100-217F", "ReservedRange: 03FF-03FF",
                      "ConfigSave: 3000", "ConfigWord: 21FF", "."}},
                    {"ERASE", kOk},
                    {"READ 3FF", Read("3470")},
                    {"READ 2007", Read("21FF")}},
                   {{"osccal", "3470 factory 3470"}, {"bandgap", "2000 factory 2000"}}},
        ScriptCase{"NopreserveLosesCalibration",
                   "pic12f675",
                   {},
                   {kSet675,
                    {"ERASE NOPRESERVE", kOk},
                    {"READ 3FF", Read("3FFF")},
                    {"READ 2007", Read("31FF")}},
                   {{"osccal", "3FFF factory 3458"}, {"bandgap", "3000 factory 1000"}}},
        ScriptCase{"ForceWritesCalibration",
                   "pic12f675",
                   {},
                   {kSet675,
                    {"ERASE FORCE", kOk},
                    {"WRITE FORCE 3FF 3455", kOk},
                    {"WRITE FORCE 2007 21FF", kOk},
                    {"READ 3FF", Read("3455")},
                    {"READ 2007", Read("21FF")}},
                   {{"osccal", "3455 factory 3458"}, {"bandgap", "2000 factory 1000"}}},
        // OSCCAL that is no RETLW means a bad read: nothing is erased.
        ScriptCase{"EraseRefusesABrokenOsccal",
                   "pic12f675",
                   {},
                   {kSet675,
                    {"ERASE NOPRESERVE", kOk},
                    {"WRITE 0 1234", kOk},
                    {"WRITE FORCE 3FF 0155", kOk},
                    {"ERASE", kError},
                    {"READ 0", Read("1234")}},
                   {{"osccal", "0155 factory 3458"}}},
        // Nothing answers: an empty socket, or a chip that never sees 13 V.
        ScriptCase{"EmptySocket",
                   "pic16f628a",
                   {"--socket", "empty"},
                   {{"DEVICE", kError}, {"READ 0", kError}, {"DEVICE", kError}, {"PWROFF", kOk}},
                   {{"socket", "empty"}}},
        ScriptCase{"NoVpp",
                   "pic16f628a",
                   {"--vpp", "off"},
                   {{"DEVICE", kError}, {"READ 0", kError}, {"PWROFF", kOk}},
                   {{"program-mode-entries", "0"}},
                   false},
        ScriptCase{"NoVpp16f84",
                   "pic16f84",
                   {"--vpp", "off"},
                   {{"DEVICE", kError}, {"PWROFF", kOk}},
                   {{"program-mode-entries", "0"}},
                   false}),
    [](const testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.Name); });

}  // namespace
