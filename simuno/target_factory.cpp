// The registry of target models: every row of the AT89S, AVR and PIC part tables, so a new
// part of a kind the bench models is its table row alone.
#include "simuno/target_factory.h"

#include "simuno/at89s_chip.h"
#include "simuno/at89s_target.h"
#include "simuno/avr_part.h"
#include "simuno/avr_target.h"
#include "simuno/pic_chip.h"
#include "simuno/pic_shield.h"

namespace simuno {

std::unique_ptr<TargetModel> MakeTargetModel(std::string_view name, const ShieldSetup& setup) {
  // A PIC shield stays on the bench without its chip.
  if (const PicChip* chip = FindPicChip(name)) {
    return std::make_unique<PicShield>(setup.SocketEmpty ? nullptr : chip, setup.VppSupply);
  }
  if (setup.SocketEmpty) {
    return nullptr;
  }
  if (const At89sChip* chip = FindAt89sChip(name)) {
    return std::make_unique<At89sTarget>(*chip);
  }
  if (const AvrPart* part = FindAvrPart(name)) {
    return std::make_unique<AvrTarget>(*part, setup.Avr);
  }
  return nullptr;
}

bool IsAvrTarget(std::string_view name) { return FindAvrPart(name) != nullptr; }

std::vector<std::string> KnownTargetNames() {
  std::vector<std::string> names{"none"};
  for (const At89sChip& chip : At89sChips()) {
    names.emplace_back(chip.Name);
  }
  for (const AvrPart& part : AvrParts()) {
    names.emplace_back(part.Name);
  }
  for (const PicChip& chip : PicChips()) {
    names.emplace_back(chip.Name);
  }
  return names;
}

}  // namespace simuno
