// Builds the target chip model the bench puts on the shield, by name.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "simuno/avr_board.h"
#include "simuno/target_model.h"

namespace simuno {

// What the bench puts around the chip.
struct ShieldSetup {
  bool VppSupply = true;     // the PIC shield's 13 V supply is there
  bool SocketEmpty = false;  // the shield is set up for the chip, but the socket holds none
  AvrBoard Avr;              // an AVR's fuses and crystal
};

// The model for name, or nullptr for "none" and for unknown names (see KnownTargetNames).
// With an empty socket an SPI target is no model at all; a PIC shield stays, without a chip.
std::unique_ptr<TargetModel> MakeTargetModel(std::string_view name, const ShieldSetup& setup = {});

// Whether name is one of the AVR models (the ones ShieldSetup::Avr applies to).
bool IsAvrTarget(std::string_view name);

// Every name MakeTargetModel accepts, "none" included.
std::vector<std::string> KnownTargetNames();

}  // namespace simuno
