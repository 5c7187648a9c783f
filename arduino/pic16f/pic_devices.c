#include "arduino/pic16f/pic_devices.h"

#include <avr/pgmspace.h>
#include <string.h>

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

// Cycle times in microseconds from the programming documents (DS41191D, DS30262E, DS30034D,
// DS39025F, DS41196G, DS41204G, DS39607B, DS39589B, DS41287C): the maximum of an internally
// timed cycle, the minimum an external one needs before End Programming. Where Begin
// Programming (08) erases before it programs, the erase and program times add up. The
// 87/88 keep longer waits than their minima, as their document's tprog1-3 are not tied to
// one operation each here.
// clang-format off
static const pic_family families[] PROGMEM = {
    // TERA 8 ms; TPROG1 2.5 ms program, 6 ms data
    [FAMILY_12F629] = {true, false, ERASE_BULK, 8000, 0x3FFF, {0x08, 0, 2500}, {0x08, 0, 6000}, {0x08, 0, 2500}, true},
    // 20 ms cycles
    [FAMILY_16F84] = {false, false, ERASE_SETUP, 20000, 0x3FFF, {0x08, 0, 20000}, {0x08, 0, 20000}, {0x08, 0, 20000}, false},
    // erase + program 4 + 4 ms; the protection erase waits 10 ms
    [FAMILY_16F84A] = {false, false, ERASE_SETUP, 10000, 0x3FFF, {0x08, 0, 8000}, {0x08, 0, 8000}, {0x08, 0, 8000}, false},
    // Tera 5 + Tprog 8 ms
    [FAMILY_16F628] = {true, false, ERASE_SETUP, 13000, 0x0000, {0x08, 0, 13000}, {0x08, 0, 13000}, {0x08, 0, 13000}, false},
    // tera 4 + tprog 4 ms; the protection erase waits 8 ms
    [FAMILY_16F877] = {false, false, ERASE_SETUP, 8000, 0x3FFF, {0x08, 0, 8000}, {0x08, 0, 8000}, {0x08, 0, 8000}, false},
    // TERA 6 ms, TPROG 4 ms, TDPROG 6 ms
    [FAMILY_16F628A] = {true, false, ERASE_BULK, 6000, 0x3FFF, {0x08, 0, 4000}, {0x08, 0, 6000}, {0x08, 0, 4000}, false},
    // TERA 6 ms; TPROG1 3 ms program, 6 ms data
    [FAMILY_16F690] = {true, true, ERASE_BULK_TWICE, 6000, 0x3FFF, {0x08, 0, 3000}, {0x08, 0, 6000}, {0x08, 0, 3000}, false},
    // chip erase tprog4 8 ms; externally timed writes
    [FAMILY_16F88] = {false, false, ERASE_CHIP, 8000, 0x3FFF, {0x18, 0x17, 2000}, {0x18, 0x17, 5000}, {0x18, 0x17, 5000}, false},
    // chip erase 8 ms; tprog1 1 ms (external) program, tprog2 8 ms data and configuration
    [FAMILY_16F877A] = {false, false, ERASE_CHIP, 8000, 0x3FFF, {0x18, 0x17, 1000}, {0x08, 0, 8000}, {0x08, 0, 8000}, false},
    // TERA 6 ms; TPROG1 3 ms program, 6 ms data
    [FAMILY_16F887] = {true, false, ERASE_BULK_TWICE, 6000, 0x3FFF, {0x08, 0, 3000}, {0x08, 0, 6000}, {0x08, 0, 3000}, false},
};
// clang-format on

// clang-format off
static const pic_device devices[PIC_DEVICE_COUNT] PROGMEM = {
    {"pic12f629", 0x0F80, 1024, 128, 1, FAMILY_12F629, 1, 0x01FF, 0},
    {"pic12f675", 0x0FC0, 1024, 128, 1, FAMILY_12F629, 1, 0x01FF, 0},
    {"pic16f630", 0x10C0, 1024, 128, 1, FAMILY_12F629, 1, 0x01FF, 0},
    {"pic16f676", 0x10E0, 1024, 128, 1, FAMILY_12F629, 1, 0x01FF, 0},
    {"pic16f84", 0x0000, 1024, 64, 1, FAMILY_16F84, 1, 0x3FFF, 0},
    {"pic16f84a", 0x0560, 1024, 64, 1, FAMILY_16F84A, 1, 0x3FFF, 0},
    {"pic16f87", 0x0720, 4096, 256, 2, FAMILY_16F88, 4, 0x3FFF, 0x0003},
    {"pic16f88", 0x0760, 4096, 256, 2, FAMILY_16F88, 4, 0x3FFF, 0x0003},
    {"pic16f627", 0x07A0, 1024, 128, 1, FAMILY_16F628, 1, 0x3DFF, 0},
    {"pic16f627a", 0x1040, 1024, 128, 1, FAMILY_16F628A, 1, 0x21FF, 0},
    {"pic16f628", 0x07C0, 2048, 128, 1, FAMILY_16F628, 1, 0x3DFF, 0},
    {"pic16f628a", 0x1060, 2048, 128, 1, FAMILY_16F628A, 1, 0x21FF, 0},
    {"pic16f648a", 0x1100, 4096, 256, 1, FAMILY_16F628A, 1, 0x21FF, 0},
    {"pic16f684", 0x1080, 2048, 256, 1, FAMILY_16F690, 4, 0x0FFF, 0},
    {"pic16f690", 0x1400, 4096, 256, 1, FAMILY_16F690, 4, 0x0FFF, 0},
    {"pic16f877", 0x09A0, 8192, 256, 1, FAMILY_16F877, 1, 0x3BFF, 0},
    {"pic16f877a", 0x0E20, 8192, 256, 1, FAMILY_16F877A, 8, 0x2FCF, 0},
    {"pic16f882", 0x2000, 2048, 128, 2, FAMILY_16F887, 4, 0x3FFF, 0x0700},
    {"pic16f883", 0x2020, 4096, 256, 2, FAMILY_16F887, 4, 0x3FFF, 0x0700},
    {"pic16f884", 0x2040, 4096, 256, 2, FAMILY_16F887, 4, 0x3FFF, 0x0700},
    {"pic16f886", 0x2060, 8192, 256, 2, FAMILY_16F887, 8, 0x3FFF, 0x0700},
    {"pic16f887", 0x2080, 8192, 256, 2, FAMILY_16F887, 8, 0x3FFF, 0x0700},
};
// clang-format on

void pic_device_at(uint8_t index, pic_device *device) {
  memcpy_P(device, &devices[index], sizeof *device);
}

void pic_family_of(const pic_device *device, pic_family *family) {
  memcpy_P(family, &families[device->family], sizeof *family);
}

int8_t pic_device_by_name(const char *name) {
  for (uint8_t i = 0; i < PIC_DEVICE_COUNT; ++i) {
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
  for (uint8_t i = 0; i < PIC_DEVICE_COUNT; ++i) {
    if (pgm_read_word(&devices[i].id) == id) {
      return (int8_t)i;
    }
  }
  return -1;
}
