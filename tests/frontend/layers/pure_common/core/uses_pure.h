// A core header on the pure part of common/: the layer check lets it pass.
#pragma once

#include <string>

#include "common/hex_digits.h"
#include "common/printable_text.h"
#include "frontend/core/shown_text.h"
