// Builds the target chip model the bench puts on the shield, by name.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "simuno/target_model.h"

namespace simuno {

// The model for name, or nullptr for "none" and for unknown names (see KnownTargetNames).
std::unique_ptr<TargetModel> MakeTargetModel(std::string_view name);

// Every name MakeTargetModel accepts, "none" included.
std::vector<std::string> KnownTargetNames();

}  // namespace simuno
