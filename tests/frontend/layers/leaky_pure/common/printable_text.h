// A pure common header that took a system header: the layer check refuses it.
#pragma once

#include <unistd.h>
