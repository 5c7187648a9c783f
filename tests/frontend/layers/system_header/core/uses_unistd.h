// A core header on a system header: the layer check refuses it.
#pragma once

#include <unistd.h>
