/*
 * Holds the signature table as constant data and searches it backwards, from three bytes read off
 * a chip to the parts that carry them. A row's position is its only link to the device list, so
 * the search hands back positions, not names, and the caller uses them as device indices. Adding,
 * removing or moving a row therefore has to happen in step with that list, or every later index
 * points at the wrong part.
 */
#include "frontend/core/avr_signatures.h"

namespace qf {

// Taken once from avrdude 7.1 (avrdude -p <id>/St, its "signature" line); the unit test
// AvrSignatures.AreAvrdudes checks every row against the avrdude installed.
const std::array<AvrSignatureRow, kAvrDeviceCount> kAvrSignatures = {{
    {.PartId = "1200", .Bytes = {0x1E, 0x90, 0x01}},
    {.PartId = "2313", .Bytes = {0x1E, 0x91, 0x01}},
    {.PartId = "2333", .Bytes = {0x1E, 0x91, 0x05}},
    {.PartId = "2343", .Bytes = {0x1E, 0x91, 0x03}},
    {.PartId = "4414", .Bytes = {0x1E, 0x92, 0x01}},
    {.PartId = "4433", .Bytes = {0x1E, 0x92, 0x03}},
    {.PartId = "4434", .Bytes = {0x1E, 0x92, 0x02}},
    {.PartId = "8515", .Bytes = {0x1E, 0x93, 0x01}},
    {.PartId = "8535", .Bytes = {0x1E, 0x93, 0x03}},
    {.PartId = "c128", .Bytes = {0x1E, 0x97, 0x81}},
    {.PartId = "c32", .Bytes = {0x1E, 0x95, 0x81}},
    {.PartId = "c64", .Bytes = {0x1E, 0x96, 0x81}},
    {.PartId = "m103", .Bytes = {0x1E, 0x97, 0x01}},
    {.PartId = "m128", .Bytes = {0x1E, 0x97, 0x02}},
    {.PartId = "m1280", .Bytes = {0x1E, 0x97, 0x03}},
    {.PartId = "m1281", .Bytes = {0x1E, 0x97, 0x04}},
    {.PartId = "m1284p", .Bytes = {0x1E, 0x97, 0x05}},
    {.PartId = "m128rfa1", .Bytes = {0x1E, 0xA7, 0x01}},
    {.PartId = "m16", .Bytes = {0x1E, 0x94, 0x03}},
    {.PartId = "m161", .Bytes = {0x1E, 0x94, 0x01}},
    {.PartId = "m162", .Bytes = {0x1E, 0x94, 0x04}},
    {.PartId = "m163", .Bytes = {0x1E, 0x94, 0x02}},
    {.PartId = "m164p", .Bytes = {0x1E, 0x94, 0x0A}},
    {.PartId = "m168", .Bytes = {0x1E, 0x94, 0x06}},
    {.PartId = "m169", .Bytes = {0x1E, 0x94, 0x05}},
    {.PartId = "m2560", .Bytes = {0x1E, 0x98, 0x01}},
    {.PartId = "m2561", .Bytes = {0x1E, 0x98, 0x02}},
    {.PartId = "m32", .Bytes = {0x1E, 0x95, 0x02}},
    {.PartId = "m324p", .Bytes = {0x1E, 0x95, 0x08}},
    {.PartId = "m325", .Bytes = {0x1E, 0x95, 0x05}},
    {.PartId = "m3250", .Bytes = {0x1E, 0x95, 0x06}},
    {.PartId = "m328p", .Bytes = {0x1E, 0x95, 0x0F}},
    {.PartId = "m329", .Bytes = {0x1E, 0x95, 0x03}},
    {.PartId = "m3290", .Bytes = {0x1E, 0x95, 0x04}},
    {.PartId = "m3290p", .Bytes = {0x1E, 0x95, 0x0C}},
    {.PartId = "m329p", .Bytes = {0x1E, 0x95, 0x0B}},
    {.PartId = "m48", .Bytes = {0x1E, 0x92, 0x05}},
    {.PartId = "m64", .Bytes = {0x1E, 0x96, 0x02}},
    {.PartId = "m640", .Bytes = {0x1E, 0x96, 0x08}},
    {.PartId = "m644", .Bytes = {0x1E, 0x96, 0x09}},
    {.PartId = "m644p", .Bytes = {0x1E, 0x96, 0x0A}},
    {.PartId = "m645", .Bytes = {0x1E, 0x96, 0x05}},
    {.PartId = "m6450", .Bytes = {0x1E, 0x96, 0x06}},
    {.PartId = "m649", .Bytes = {0x1E, 0x96, 0x03}},
    {.PartId = "m6490", .Bytes = {0x1E, 0x96, 0x04}},
    {.PartId = "m8", .Bytes = {0x1E, 0x93, 0x07}},
    {.PartId = "m8515", .Bytes = {0x1E, 0x93, 0x06}},
    {.PartId = "m8535", .Bytes = {0x1E, 0x93, 0x08}},
    {.PartId = "m88", .Bytes = {0x1E, 0x93, 0x0A}},
    {.PartId = "pwm2", .Bytes = {0x1E, 0x93, 0x81}},
    {.PartId = "pwm2b", .Bytes = {0x1E, 0x93, 0x83}},
    {.PartId = "pwm3", .Bytes = {0x1E, 0x93, 0x81}},
    {.PartId = "pwm3b", .Bytes = {0x1E, 0x93, 0x83}},
    {.PartId = "t12", .Bytes = {0x1E, 0x90, 0x05}},
    {.PartId = "t13", .Bytes = {0x1E, 0x90, 0x07}},
    {.PartId = "t15", .Bytes = {0x1E, 0x90, 0x06}},
    {.PartId = "t2313", .Bytes = {0x1E, 0x91, 0x0A}},
    {.PartId = "t24", .Bytes = {0x1E, 0x91, 0x0B}},
    {.PartId = "t25", .Bytes = {0x1E, 0x91, 0x08}},
    {.PartId = "t26", .Bytes = {0x1E, 0x91, 0x09}},
    {.PartId = "t261", .Bytes = {0x1E, 0x91, 0x0C}},
    {.PartId = "t4313", .Bytes = {0x1E, 0x92, 0x0D}},
    {.PartId = "t44", .Bytes = {0x1E, 0x92, 0x07}},
    {.PartId = "t45", .Bytes = {0x1E, 0x92, 0x06}},
    {.PartId = "t461", .Bytes = {0x1E, 0x92, 0x08}},
    {.PartId = "t84", .Bytes = {0x1E, 0x93, 0x0C}},
    {.PartId = "t85", .Bytes = {0x1E, 0x93, 0x0B}},
    {.PartId = "t861", .Bytes = {0x1E, 0x93, 0x0D}},
    {.PartId = "t88", .Bytes = {0x1E, 0x93, 0x11}},
    {.PartId = "usb1286", .Bytes = {0x1E, 0x97, 0x82}},
    {.PartId = "usb1287", .Bytes = {0x1E, 0x97, 0x82}},
    {.PartId = "usb162", .Bytes = {0x1E, 0x94, 0x82}},
    {.PartId = "usb646", .Bytes = {0x1E, 0x96, 0x82}},
    {.PartId = "usb647", .Bytes = {0x1E, 0x96, 0x82}},
    {.PartId = "usb82", .Bytes = {0x1E, 0x93, 0x82}},
}};

// Walks the whole table and compares all three bytes, since a signature need not be unique and
// stopping at the first hit would hide its twin. For 1E 93 81 the result is {49, 51}, the rows of
// pwm2 and pwm3; for 1E 95 0F it is {31}, m328p alone.
std::vector<std::uint32_t> AvrPartsWithSignature(const AvrSignature& signature) {
  std::vector<std::uint32_t> parts;
  // The array's length is fixed by kAvrDeviceCount, not by the rows written out. One row too many
  // does not compile, but one too few leaves a last row with a null PartId and zero bytes, which
  // this loop would visit too and match against 00 00 00.
  for (std::uint32_t i = 0; i < kAvrSignatures.size(); ++i) {
    // std::array compares element by element, so a part that shares only the first two bytes, such
    // as m168 (1E 94 06) beside m16 (1E 94 03), is not taken.
    if (kAvrSignatures[i].Bytes == signature) parts.push_back(i);
  }
  // Empty when no row matches. Every row starts with 1E, so a reading of all zeros or all FF ends
  // here with no part.
  return parts;
}

}  // namespace qf
