/*
 * Holds the AVR and PIC device tables and gives checked access to them by stored index. An entry's
 * position is its identity in the settings file, so inserting or sorting entries would make saved
 * choices point to other devices. The list builders turn the tables into list box rows, and the
 * index functions replace a value outside a table before it is used. PIC names have to stay in
 * lower case, because PicIdentifyOutcome compares them with a lowered name.
 */
#include "frontend/core/device_tables.h"

namespace qf {

// Index i of both tables is the same device; the order is the one users know from the lists.
// clang-format off
const std::array<AvrDevice, kAvrDeviceCount> kAvrDevices = {{
    {"1200", "at90s1200"},
    {"2313", "at90s2313"},
    {"2333", "at90s2333"},
    {"2343", "at90s2343"},
    {"4414", "at90s4414"},
    {"4433", "at90s4433"},
    {"4434", "at90s4434"},
    {"8515", "at90s8515"},
    {"8535", "at90s8535"},
    {"c128", "at90can128"},
    {"c32", "at90can32"},
    {"c64", "at90can64"},
    {"m103", "atmega103"},
    {"m128", "atmega128"},
    {"m1280", "atmega1280"},
    {"m1281", "atmega1281"},
    {"m1284p", "atmega1284p"},
    {"m128rfa1", "atmega128rfa1"},
    {"m16", "atmega16"},
    {"m161", "atmega161"},
    {"m162", "atmega162"},
    {"m163", "atmega163"},
    {"m164p", "atmega164p"},
    {"m168", "atmega168"},
    {"m169", "atmega169"},
    {"m2560", "atmega2560"},
    {"m2561", "atmega2561"},
    {"m32", "atmega32"},
    {"m324p", "atmega324p"},
    {"m325", "atmega325"},
    {"m3250", "atmega3250"},
    {"m328p", "atmega328p"},
    {"m329", "atmega329"},
    {"m3290", "atmega3290"},
    {"m3290p", "atmega3290p"},
    {"m329p", "atmega329p"},
    {"m48", "atmega48"},
    {"m64", "atmega64"},
    {"m640", "atmega640"},
    {"m644", "atmega644"},
    {"m644p", "atmega644p"},
    {"m645", "atmega645"},
    {"m6450", "atmega6450"},
    {"m649", "atmega649"},
    {"m6490", "atmega6490"},
    {"m8", "atmega8"},
    {"m8515", "atmega8515"},
    {"m8535", "atmega8535"},
    {"m88", "atmega88"},
    {"pwm2", "at90pwm2"},
    {"pwm2b", "at90pwm2b"},
    {"pwm3", "at90pwm3"},
    {"pwm3b", "at90pwm3b"},
    {"t12", "attiny12"},
    {"t13", "attiny13"},
    {"t15", "attiny15"},
    {"t2313", "attiny2313"},
    {"t24", "attiny24"},
    {"t25", "attiny25"},
    {"t26", "attiny26"},
    {"t261", "attiny261"},
    {"t4313", "attiny4313"},
    {"t44", "attiny44"},
    {"t45", "attiny45"},
    {"t461", "attiny461"},
    {"t84", "attiny84"},
    {"t85", "attiny85"},
    {"t861", "attiny861"},
    {"t88", "attiny88"},
    {"usb1286", "at90usb1286"},
    {"usb1287", "at90usb1287"},
    {"usb162", "at90usb162"},
    {"usb646", "at90usb646"},
    {"usb647", "at90usb647"},
    {"usb82", "at90usb82"},
}};
// clang-format on

const std::array<const char*, kPicDeviceCount> kPicDeviceNames = {
    "pic12f629",  "pic12f675", "pic16f630", "pic16f676",  "pic16f84",   "pic16f84a",
    "pic16f87",   "pic16f88",  "pic16f627", "pic16f627a", "pic16f628",  "pic16f628a",
    "pic16f648a", "pic16f684", "pic16f690", "pic16f877",  "pic16f877a", "pic16f882",
    "pic16f883",  "pic16f884", "pic16f886", "pic16f887",  "pic16f887a", "auto-detect",
};

// Rows keep table order, so a row number can serve directly as the stored index.
std::vector<std::string> BuildAvrDeviceList() {
  std::vector<std::string> list;
  for (const AvrDevice& d : kAvrDevices) list.emplace_back(d.Name);
  return list;
}

std::vector<std::string> BuildPicDeviceList() {
  std::vector<std::string> list;
  for (std::uint32_t position = 0; position < kPicDeviceCount; ++position) {
    // Walks the rows, not the table, and asks which entry belongs in each. With 24 entries the two
    // agree. With 26, rows 23 and 24 would show entries 24 and 25, and row 25 would show
    // auto-detect, entry 23.
    list.emplace_back(kPicDeviceNames[PicStoredIndex(position)]);
  }
  return list;
}

// The fallback is returned unchecked, so the caller has to pass an index that lies inside the
// table.
std::uint32_t ValidAvrIndex(std::uint32_t index, std::uint32_t fallback) {
  return index < kAvrDevices.size() ? index : fallback;
}

std::uint32_t ValidPicIndex(std::uint32_t index) {
  // Index 24 is the first one outside the table and gives 23, auto-detect.
  return index < kPicDeviceNames.size() ? index : kPicAutoDetect;
}

const AvrDevice& AvrDeviceAt(std::uint32_t index, std::uint32_t fallback) {
  // The reference is to the constant table itself, so it stays valid for the whole run.
  return kAvrDevices[ValidAvrIndex(index, fallback)];
}

}  // namespace qf
