// The registry of target models: every row of the PIC and AT89S chip tables, and one line
// per AVR part.
#include "simuno/target_factory.h"

#include "simuno/at89s_chip.h"
#include "simuno/at89s_target.h"
#include "simuno/avr_target.h"
#include "simuno/pic_chip.h"
#include "simuno/pic_shield.h"

namespace simuno {
namespace {

using Model = std::unique_ptr<TargetModel>;

Model avr(std::string_view part, const ShieldSetup& setup) {
  return std::make_unique<AvrTarget>(*FindAvrPart(part), setup.Avr);
}

struct Entry {
  std::string_view Name;
  Model (*Make)(const ShieldSetup& setup);
};

const Entry kRegistry[] = {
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
  if (const At89sChip* chip = FindAt89sChip(name)) {
    return setup.SocketEmpty ? nullptr : std::make_unique<At89sTarget>(*chip);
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
  for (const At89sChip& chip : At89sChips()) {
    names.emplace_back(chip.Name);
  }
  for (const Entry& entry : kRegistry) {
    names.emplace_back(entry.Name);
  }
  for (const PicChip& chip : PicChips()) {
    names.emplace_back(chip.Name);
  }
  return names;
}

}  // namespace simuno
