// A core header that reaches into the text interface: the layer check must refuse it.
#pragma once

#include "frontend/ui/front_app.h"
