// Builds the target chip model the bench puts on the shield, by name.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "target_model.h"

namespace simuno {

// The model for name, or nullptr for "none" and for unknown names (see knownTargetNames).
std::unique_ptr<TargetModel> makeTargetModel(std::string_view name);

// Every name makeTargetModel accepts, "none" included.
std::vector<std::string> knownTargetNames();

}  // namespace simuno
