// A core header on common/'s serial port, which makes system calls: the layer check refuses it.
#pragma once

#include "common/hex_digits.h"
#include "common/serial_port.h"
