// The registry of target models: one line per model name.
#include "simuno/target_factory.h"

#include "simuno/at89s_chip.h"
#include "simuno/at89s_target.h"
#include "simuno/avr_target.h"
#include "simuno/pic_chip.h"
#include "simuno/pic_shield.h"

namespace simuno {
namespace {

using Model = std::unique_ptr<TargetModel>;

Model at89s(std::string_view chip) { return std::make_unique<At89sTarget>(*FindAt89sChip(chip)); }

Model avr(std::string_view part, const ShieldSetup& setup) {
  return std::make_unique<AvrTarget>(*FindAvrPart(part), setup.Avr);
}

struct Entry {
  std::string_view Name;
  Model (*Make)(const ShieldSetup& setup);
};

const Entry kRegistry[] = {
    {"at89s51", [](const ShieldSetup&) -> Model { return at89s("at89s51"); }},
    {"at89s52", [](const ShieldSetup&) -> Model { return at89s("at89s52"); }},
    {"at89s8253", [](const ShieldSetup&) -> Model { return at89s("at89s8253"); }},
    {"at89s2051", [](const ShieldSetup&) -> Model { return at89s("at89s2051"); }},
    {"at89s4051", [](const ShieldSetup&) -> Model { return at89s("at89s4051"); }},
    {"m328p", [](const ShieldSetup& setup) -> Model { return avr("m328p", setup); }},
    {"t85", [](const ShieldSetup& setup) -> Model { return avr("t85", setup); }},
    {"m2560", [](const ShieldSetup& setup) -> Model { return avr("m2560", setup); }},
};

}  // namespace

std::unique_ptr<TargetModel> MakeTargetModel(std::string_view name, const ShieldSetup& setup) {
  // Every PIC of the chip table, by its lower-case name.
  if (const PicChip* chip = FindPicChip(name)) {
    return std::make_unique<PicShield>(setup.SocketEmpty ? nullptr : chip, setup.VppSupply);
  }
  for (const Entry& entry : kRegistry) {
    if (entry.Name == name) {
      return setup.SocketEmpty ? nullptr : entry.Make(setup);
    }
  }
  return nullptr;
}

bool IsAvrTarget(std::string_view name) { return FindAvrPart(name) != nullptr; }

std::vector<std::string> KnownTargetNames() {
  std::vector<std::string> names{"none"};
  for (const Entry& entry : kRegistry) {
    names.emplace_back(entry.Name);
  }
  for (const PicChip& chip : PicChips()) {
    names.emplace_back(chip.Name);
  }
  return names;
}

}  // namespace simuno
