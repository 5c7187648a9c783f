#include "arduino/pic16f/pic_devices.h"

#include <avr/pgmspace.h>
#include <string.h>

#include "arduino/pic16f/icsp.h"

enum {
  FAMILY_12F629,  // 12F629/675, 16F630/676
  FAMILY_16F84,
  FAMILY_16F84A,
  FAMILY_16F628,  // 627/628
  FAMILY_16F877,
  FAMILY_16F628A,  // 627A/628A/648A
  FAMILY_16F690,   // 684/690
  FAMILY_16F88,    // 87/88
  FAMILY_16F877A,
  FAMILY_16F887,  // 882-887
};

// A cycle the chip times itself (Begin Programming, 08), and one the firmware ends with End
// Programming (Begin 18, End 17) once its minimum has passed.
#define INTERNAL(us) \
  { .begin = ICSP_BEGIN_INTERNAL, .end = 0, .cycle_us = (us) }
#define EXTERNAL(us) \
  { .begin = ICSP_BEGIN_EXTERNAL, .end = ICSP_END_LONG, .cycle_us = (us) }

// Cycle times in microseconds from the programming documents (DS41191D, DS30262E, DS30034D,
// DS39025F, DS41196G, DS41204G, DS39607B, DS39589B, DS41287C): the maximum of an internally
// timed cycle, the minimum an external one needs before End Programming. Where Begin
// Programming (08) erases before it programs, the erase and program times add up. The
// 87/88 keep longer waits than their minima, as their document's tprog1-3 are not tied to
// one operation each here.
// clang-format off
static const pic_family families[] PROGMEM = {
    // TERA 8 ms; TPROG1 2.5 ms program, 6 ms data
    [FAMILY_12F629] = {
        .vpp_first = true, .vdd_off_first = false, .calibrated = true,
        .erase = ERASE_BULK, .erase_us = 8000, .setup_load = 0x3FFF,
        .program = INTERNAL(2500), .data = INTERNAL(6000), .config = INTERNAL(2500),
    },
    // 20 ms cycles
    [FAMILY_16F84] = {
        .vpp_first = false, .vdd_off_first = false, .calibrated = false,
        .erase = ERASE_SETUP, .erase_us = 20000, .setup_load = 0x3FFF,
        .program = INTERNAL(20000), .data = INTERNAL(20000), .config = INTERNAL(20000),
    },
    // erase + program 4 + 4 ms; the protection erase waits 10 ms
    [FAMILY_16F84A] = {
        .vpp_first = false, .vdd_off_first = false, .calibrated = false,
        .erase = ERASE_SETUP, .erase_us = 10000, .setup_load = 0x3FFF,
        .program = INTERNAL(8000), .data = INTERNAL(8000), .config = INTERNAL(8000),
    },
    // Tera 5 + Tprog 8 ms
    [FAMILY_16F628] = {
        .vpp_first = true, .vdd_off_first = false, .calibrated = false,
        .erase = ERASE_SETUP, .erase_us = 13000, .setup_load = 0x0000,
        .program = INTERNAL(13000), .data = INTERNAL(13000), .config = INTERNAL(13000),
    },
    // tera 4 + tprog 4 ms; the protection erase waits 8 ms
    [FAMILY_16F877] = {
        .vpp_first = false, .vdd_off_first = false, .calibrated = false,
        .erase = ERASE_SETUP, .erase_us = 8000, .setup_load = 0x3FFF,
        .program = INTERNAL(8000), .data = INTERNAL(8000), .config = INTERNAL(8000),
    },
    // TERA 6 ms, TPROG 4 ms, TDPROG 6 ms
    [FAMILY_16F628A] = {
        .vpp_first = true, .vdd_off_first = false, .calibrated = false,
        .erase = ERASE_BULK, .erase_us = 6000, .setup_load = 0x3FFF,
        .program = INTERNAL(4000), .data = INTERNAL(6000), .config = INTERNAL(4000),
    },
    // TERA 6 ms; TPROG1 3 ms program, 6 ms data
    [FAMILY_16F690] = {
        .vpp_first = true, .vdd_off_first = true, .calibrated = false,
        .erase = ERASE_BULK_TWICE, .erase_us = 6000, .setup_load = 0x3FFF,
        .program = INTERNAL(3000), .data = INTERNAL(6000), .config = INTERNAL(3000),
    },
    // chip erase tprog4 8 ms; externally timed writes
    [FAMILY_16F88] = {
        .vpp_first = false, .vdd_off_first = false, .calibrated = false,
        .erase = ERASE_CHIP, .erase_us = 8000, .setup_load = 0x3FFF,
        .program = EXTERNAL(2000), .data = EXTERNAL(5000), .config = EXTERNAL(5000),
    },
    // chip erase 8 ms; tprog1 1 ms (external) program, tprog2 8 ms data and configuration
    [FAMILY_16F877A] = {
        .vpp_first = false, .vdd_off_first = false, .calibrated = false,
        .erase = ERASE_CHIP, .erase_us = 8000, .setup_load = 0x3FFF,
        .program = EXTERNAL(1000), .data = INTERNAL(8000), .config = INTERNAL(8000),
    },
    // TERA 6 ms; TPROG1 3 ms program, 6 ms data
    [FAMILY_16F887] = {
        .vpp_first = true, .vdd_off_first = false, .calibrated = false,
        .erase = ERASE_BULK_TWICE, .erase_us = 6000, .setup_load = 0x3FFF,
        .program = INTERNAL(3000), .data = INTERNAL(6000), .config = INTERNAL(3000),
    },
};
// clang-format on

// clang-format off
static const pic_device devices[] PROGMEM = {
    {.name = "pic12f629", .id = 0x0F80, .family = FAMILY_12F629,
     .program_words = 1024, .data_bytes = 128, .latches = 1,
     .config_words = 1, .config_mask = 0x01FF},
    {.name = "pic12f675", .id = 0x0FC0, .family = FAMILY_12F629,
     .program_words = 1024, .data_bytes = 128, .latches = 1,
     .config_words = 1, .config_mask = 0x01FF},
    {.name = "pic16f630", .id = 0x10C0, .family = FAMILY_12F629,
     .program_words = 1024, .data_bytes = 128, .latches = 1,
     .config_words = 1, .config_mask = 0x01FF},
    {.name = "pic16f676", .id = 0x10E0, .family = FAMILY_12F629,
     .program_words = 1024, .data_bytes = 128, .latches = 1,
     .config_words = 1, .config_mask = 0x01FF},
    {.name = "pic16f84", .id = 0x0000, .family = FAMILY_16F84,
     .program_words = 1024, .data_bytes = 64, .latches = 1,
     .config_words = 1, .config_mask = 0x3FFF},
    {.name = "pic16f84a", .id = 0x0560, .family = FAMILY_16F84A,
     .program_words = 1024, .data_bytes = 64, .latches = 1,
     .config_words = 1, .config_mask = 0x3FFF},
    {.name = "pic16f87", .id = 0x0720, .family = FAMILY_16F88,
     .program_words = 4096, .data_bytes = 256, .latches = 4,
     .config_words = 2, .config_mask = 0x3FFF, .config2_mask = 0x0003},
    {.name = "pic16f88", .id = 0x0760, .family = FAMILY_16F88,
     .program_words = 4096, .data_bytes = 256, .latches = 4,
     .config_words = 2, .config_mask = 0x3FFF, .config2_mask = 0x0003},
    {.name = "pic16f627", .id = 0x07A0, .family = FAMILY_16F628,
     .program_words = 1024, .data_bytes = 128, .latches = 1,
     .config_words = 1, .config_mask = 0x3DFF},
    {.name = "pic16f627a", .id = 0x1040, .family = FAMILY_16F628A,
     .program_words = 1024, .data_bytes = 128, .latches = 1,
     .config_words = 1, .config_mask = 0x21FF},
    {.name = "pic16f628", .id = 0x07C0, .family = FAMILY_16F628,
     .program_words = 2048, .data_bytes = 128, .latches = 1,
     .config_words = 1, .config_mask = 0x3DFF},
    {.name = "pic16f628a", .id = 0x1060, .family = FAMILY_16F628A,
     .program_words = 2048, .data_bytes = 128, .latches = 1,
     .config_words = 1, .config_mask = 0x21FF},
    {.name = "pic16f648a", .id = 0x1100, .family = FAMILY_16F628A,
     .program_words = 4096, .data_bytes = 256, .latches = 1,
     .config_words = 1, .config_mask = 0x21FF},
    {.name = "pic16f684", .id = 0x1080, .family = FAMILY_16F690,
     .program_words = 2048, .data_bytes = 256, .latches = 4,
     .config_words = 1, .config_mask = 0x0FFF},
    {.name = "pic16f690", .id = 0x1400, .family = FAMILY_16F690,
     .program_words = 4096, .data_bytes = 256, .latches = 4,
     .config_words = 1, .config_mask = 0x0FFF},
    {.name = "pic16f877", .id = 0x09A0, .family = FAMILY_16F877,
     .program_words = 8192, .data_bytes = 256, .latches = 1,
     .config_words = 1, .config_mask = 0x3BFF},
    {.name = "pic16f877a", .id = 0x0E20, .family = FAMILY_16F877A,
     .program_words = 8192, .data_bytes = 256, .latches = 8,
     .config_words = 1, .config_mask = 0x2FCF},
    {.name = "pic16f882", .id = 0x2000, .family = FAMILY_16F887,
     .program_words = 2048, .data_bytes = 128, .latches = 4,
     .config_words = 2, .config_mask = 0x3FFF, .config2_mask = 0x0700},
    {.name = "pic16f883", .id = 0x2020, .family = FAMILY_16F887,
     .program_words = 4096, .data_bytes = 256, .latches = 4,
     .config_words = 2, .config_mask = 0x3FFF, .config2_mask = 0x0700},
    {.name = "pic16f884", .id = 0x2040, .family = FAMILY_16F887,
     .program_words = 4096, .data_bytes = 256, .latches = 4,
     .config_words = 2, .config_mask = 0x3FFF, .config2_mask = 0x0700},
    {.name = "pic16f886", .id = 0x2060, .family = FAMILY_16F887,
     .program_words = 8192, .data_bytes = 256, .latches = 8,
     .config_words = 2, .config_mask = 0x3FFF, .config2_mask = 0x0700},
    {.name = "pic16f887", .id = 0x2080, .family = FAMILY_16F887,
     .program_words = 8192, .data_bytes = 256, .latches = 8,
     .config_words = 2, .config_mask = 0x3FFF, .config2_mask = 0x0700},
};
// clang-format on

#define DEVICE_COUNT (sizeof devices / sizeof devices[0])
const uint8_t pic_device_count = DEVICE_COUNT;

// The index is not checked, so a -1 from a search must be caught before this call.
void pic_device_at(uint8_t index, pic_device *device) {
  memcpy_P(device, &devices[index], sizeof *device);
}

// The device must be a RAM copy, because its family field is read with an ordinary load, not a
// flash read.
void pic_family_of(const pic_device *device, pic_family *family) {
  memcpy_P(family, &families[device->family], sizeof *family);
}

int8_t pic_device_by_name(const char *name) {
  for (uint8_t i = 0; i < DEVICE_COUNT; ++i) {
    if (strcasecmp_P(name, devices[i].name) == 0) {
      return (int8_t)i;
    }
  }
  return -1;
}

int8_t pic_device_by_id(uint16_t id) {
  id &= 0x3FE0;
  if (id == 0) {
    return -1;
  }
  for (uint8_t i = 0; i < DEVICE_COUNT; ++i) {
    if (pgm_read_word(&devices[i].id) == id) {
      return (int8_t)i;
    }
  }
  return -1;
}
