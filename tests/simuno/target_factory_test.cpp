// The registry: every row of the part tables is a --target name and builds its own model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simuno/at89s_chip.h"
#include "simuno/at89s_target.h"
#include "simuno/avr_part.h"
#include "simuno/avr_target.h"
#include "simuno/pic_chip.h"
#include "simuno/pic_shield.h"
#include "simuno/pic_target.h"
#include "simuno/target_factory.h"

namespace {

using simuno::MakeTargetModel;

// The default setup with just the socket emptied, so a null model built from it comes down to that
// one flag.
simuno::ShieldSetup EmptySocket() {
  simuno::ShieldSetup setup;
  setup.SocketEmpty = true;
  return setup;
}

// "none", then the tables in the order the usage text lists them.
TEST(TargetFactory, KnownNamesAreNoneAndEveryTableRowInOrder) {
  // Built from the tables themselves, so a new row needs no edit here; a name missing, extra or
  // out of place fails the comparison.
  std::vector<std::string> expected{"none"};
  for (const simuno::At89sChip& chip : simuno::At89sChips()) expected.emplace_back(chip.Name);
  for (const simuno::AvrPart& part : simuno::AvrParts()) expected.emplace_back(part.Name);
  for (const simuno::PicChip& chip : simuno::PicChips()) expected.emplace_back(chip.Name);
  EXPECT_EQ(simuno::KnownTargetNames(), expected);
}

TEST(TargetFactory, EveryRowBuildsTheModelOfItsOwnRow) {
  for (const simuno::At89sChip& chip : simuno::At89sChips()) {
    const auto model = MakeTargetModel(chip.Name);
    const auto* target = dynamic_cast<const simuno::At89sTarget*>(model.get());
    // The cast gives null both for no model and for a model of another type, so this one check
    // covers both.
    ASSERT_NE(target, nullptr) << chip.Name;
    // Addresses are compared, not contents: the model must refer to the table's own row, and an
    // equal copy would fail.
    EXPECT_EQ(&target->Chip(), &chip);
    EXPECT_FALSE(simuno::IsAvrTarget(chip.Name));
    EXPECT_EQ(MakeTargetModel(chip.Name, EmptySocket()), nullptr) << chip.Name;
  }
  for (const simuno::AvrPart& part : simuno::AvrParts()) {
    simuno::ShieldSetup setup;
    setup.Avr.LowFuse = 0xE2;
    const auto model = MakeTargetModel(part.Name, setup);
    const auto* target = dynamic_cast<const simuno::AvrTarget*>(model.get());
    ASSERT_NE(target, nullptr) << part.Name;
    EXPECT_EQ(&target->Part(), &part);
    EXPECT_EQ(target->LowFuse(), 0xE2) << part.Name;  // the board's fuses reach the model
    EXPECT_TRUE(simuno::IsAvrTarget(part.Name));
    EXPECT_EQ(MakeTargetModel(part.Name, EmptySocket()), nullptr) << part.Name;
  }
  for (const simuno::PicChip& chip : simuno::PicChips()) {
    const auto model = MakeTargetModel(chip.Name);
    const auto* shield = dynamic_cast<const simuno::PicShield*>(model.get());
    ASSERT_NE(shield, nullptr) << chip.Name;
    // The chip sits one level down, behind a pointer that may be null, so this must stop the test
    // before the next line follows it.
    ASSERT_NE(shield->Chip(), nullptr) << chip.Name;
    EXPECT_EQ(&shield->Chip()->Chip(), &chip);
    EXPECT_FALSE(simuno::IsAvrTarget(chip.Name));
    // The shield stays without its chip.
    const auto empty = MakeTargetModel(chip.Name, EmptySocket());
    const auto* bare = dynamic_cast<const simuno::PicShield*>(empty.get());
    // Unlike the two families above, an empty socket must still give a model here; only its chip
    // is null.
    ASSERT_NE(bare, nullptr) << chip.Name;
    EXPECT_EQ(bare->Chip(), nullptr) << chip.Name;
  }
}

TEST(TargetFactory, NoneAndUnknownNamesBuildNoModel) {
  // "none" is a listed name yet gives null just as an unknown one does, so null alone does not
  // tell them apart. "M328P" is m328p in capitals: case counts.
  for (const char* name : {"none", "", "M328P", "at89s53", "pic16f887a"}) {
    EXPECT_EQ(MakeTargetModel(name), nullptr) << name;
    EXPECT_FALSE(simuno::IsAvrTarget(name)) << name;
  }
}

}  // namespace
