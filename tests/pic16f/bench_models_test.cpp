// The bench's PIC models against the firmware's own list (DEVICES and SETDEVICE), so a part
// added to one table and not the other, or given other sizes, fails here.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "simuno/pic_chip.h"
#include "tests/pic16f/programmer_link.h"
#include "tests/support/bench_process.h"

namespace {

std::string Range(unsigned first, unsigned last) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X-%04X", first, last);
  return text;
}

// "Key: value" lines of an answer's body.
std::map<std::string, std::string> Keyed(const std::vector<std::string>& lines) {
  std::map<std::string, std::string> keyed;
  for (const std::string& line : lines) {
    if (const auto colon = line.find(": "); colon != std::string::npos) {
      keyed[line.substr(0, colon)] = line.substr(colon + 2);
    }
  }
  return keyed;
}

TEST(Pic16f, FirmwarePartsAreTheBenchModels) {
  qf::test::BenchProcess bench(PIC16F_FIRMWARE, "none", 30);
  ASSERT_FALSE(bench.Port().empty());
  qf::test::ProgrammerLink link(bench);
  ASSERT_EQ(link.Command("DEVICES"), "OK");
  const auto body = link.Body();
  ASSERT_TRUE(body);
  std::map<std::string, bool> listed;  // name: detected by its ID word
  const std::regex entry("([a-z0-9]+)(\\*?)");
  for (const std::string& line : *body) {
    for (std::sregex_iterator it(line.begin(), line.end(), entry), stop; it != stop; ++it) {
      listed[(*it)[1]] = (*it)[2].length() > 0;
    }
  }

  std::set<std::string> modelled;
  for (const simuno::PicChip& chip : simuno::PicChips()) {
    const std::string name(chip.Name);
    modelled.insert(name);
    SCOPED_TRACE(name);
    if (listed.count(name) == 0) {
      ADD_FAILURE() << "modelled on the bench, unknown to the firmware";
      continue;
    }
    EXPECT_EQ(listed[name], chip.DeviceId != 0);

    ASSERT_EQ(link.Command("SETDEVICE " + name), "OK");
    const auto details = link.Body();
    ASSERT_TRUE(details);
    auto keyed = Keyed(*details);
    EXPECT_EQ(keyed["DeviceName"], name);
    EXPECT_EQ(keyed["ProgramRange"], Range(0, chip.ProgramWords - 1u));
    EXPECT_EQ(keyed["DataRange"], Range(0x2100, 0x2100 + chip.EepromBytes - 1u));
    EXPECT_EQ(keyed["ConfigRange"], Range(0x2000, 0x2006 + chip.ConfigWords));
    // The factory OSCCAL word is the last program word; the firmware keeps it.
    EXPECT_EQ(keyed["ReservedRange"],
              chip.Osccal ? Range(chip.ProgramWords - 1u, chip.ProgramWords - 1u) : "");
  }
  for (const auto& [name, detected] : listed) {
    EXPECT_EQ(modelled.count(name), 1u)
        << name << ": known to the firmware, not modelled on the bench";
  }
  EXPECT_EQ(bench.Stop(), 0);
}

}  // namespace
