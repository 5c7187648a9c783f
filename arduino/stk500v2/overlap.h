// The STK_OVERLAP build switch.
#pragma once

// 1 streams serial data into SPI work as it arrives (and back), 0 does one after the other.
#ifndef STK_OVERLAP
#define STK_OVERLAP 1
#endif
