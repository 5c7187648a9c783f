// A core header on a pure common header that is no longer pure (beside it): refused.
#pragma once

#include "common/printable_text.h"
