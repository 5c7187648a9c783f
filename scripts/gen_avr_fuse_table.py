#!/usr/bin/env python3
"""Writes frontend/core/avr_fuse_table.cpp, the fuse data of the 75 AVR parts of the device list.

Sources (both in Debian): avr-libc's device headers for bit names and factory values, and
avrdude 7.1's part descriptions (`avrdude -p <id>/S`) for which fuse memories a part has and
which bits its ISP read and write instructions carry. Where they disagree with each other or
with the datasheet, SETTLED below decides, and the row carries the reason as a comment.

    scripts/gen_avr_fuse_table.py > frontend/core/avr_fuse_table.cpp

Run it again only when a source changes; the unit test fuse_table_test checks the table
against both sources wherever they are installed.
"""

import re
import subprocess
import sys

ROOT = __file__.rsplit("/scripts/", 1)[0]
INCLUDE = "/usr/lib/avr/include/avr/"

ROWS = ["Low", "High", "Extended", "Lock"]
MEMORY_ROW = {"lfuse": 0, "fuse": 0, "hfuse": 1, "efuse": 2, "lock": 3}
LIBC_SECTION = {"low": 0, "lfuse": 0, "fuse": 0, "high": 1, "hfuse": 1, "extended": 2, "efuse": 2}

# The clock-source decoding of each part (frontend/core/fuse_meaning.cpp has the families).
CLOCK = {}
for ids, family in (
    ("m48 m88 m168 m328p m164p m324p m644 m644p m1284p m640 m1280 m1281 m2560 m2561", "Mega328"),
    ("t25 t45 t85", "Tiny85"),
    ("t24 t44 t84", "Tiny84"),
    ("t261 t461 t861", "Tiny861"),
    ("t2313 t4313", "Tiny2313"),
    ("t13", "Tiny13"),
    ("t88", "Tiny88"),
    ("m8 m16 m32 m64 m128 m8515 m8535 t26", "Mega8"),
    ("m162 m169 m325 m3250 m329 m3290 m3290p m329p m645 m6450 m649 m6490 c32 c64 c128 "
     "usb82 usb162 usb646 usb647 usb1286 usb1287 pwm2 pwm2b pwm3 pwm3b", "CrystalOrRc"),
):
    for part in ids.split():
        CLOCK[part] = family

# Conflicts between the sources, settled from the datasheets. Each entry changes the row and
# leaves its reason in the generated comment.
SETTLED = {
    ("m162", 2): dict(
        Writable=0,
        note="avr-libc and the datasheet put BODLEVEL0..2 at bits 1..3 and M161C at bit 4; "
             "avrdude 7.1's write instruction carries bits 2..0 only and would send M161C and "
             "BODLEVEL2 as 0 (programmed): read only"),
    ("t13", 1): dict(
        note="avrdude 7.1 writes all 8 bits; the datasheet has bits 7..5 unused: kept at 1"),
    ("m1284p", 0): dict(
        Factory=0x62,
        note="avr-libc gives 42; the datasheet's default is SUT1..0 = 10, so 62"),
    ("2333", 0): dict(
        Bits=["CKSEL0", "CKSEL1", "CKSEL2", "BODEN", "BODLEVEL", None, None, None],
        note="avr-libc has no names; these are the datasheet's (as on the 4433); SPIEN is "
             "outside avrdude's ISP read"),
    ("4434", 0): dict(
        Bits=["FSTRT", None, None, None, None, None, None, None], Readable=0x01, Writable=0x01,
        note="avrdude 7.1 describes it like the 4433 (CKSEL bits); the datasheet has FSTRT and "
             "SPIEN only, as on the 8535, and ISP carries FSTRT in bit 0"),
    ("8535", 0): dict(
        Bits=["FSTRT", None, None, None, None, None, None, None],
        note="avr-libc numbers FSTRT 2 and SPIEN 1 (the parallel byte); avrdude's ISP "
             "instructions carry FSTRT in bit 0, which is the value the user types"),
    ("4414", 0): dict(note="avrdude 7.1 has no ISP read or write for this fuse byte"),
    ("8515", 0): dict(note="avrdude 7.1 has no ISP read or write for this fuse byte"),
    ("1200", 0): dict(note="avrdude 7.1 has no ISP read or write for this fuse byte"),
    ("2313", 0): dict(note="avrdude 7.1 has no ISP read or write for this fuse byte"),
    ("2343", 0): dict(
        Bits=["RCEN", None, None, None, None, None, None, None],
        note="avrdude reads bits 7..5 and 0, writes bit 0 only; SPIEN (bit 5 in avr-libc) is "
             "not writable over ISP"),
}
for part in ("m169", "c32", "c64", "c128"):
    SETTLED[(part, 2)] = dict(
        note="bit 0 is reserved (avr-libc leaves it unnamed, avrdude 7.1 writes it); "
             "programming it stopped ISP on an ATmega169: it stays 1")


def device_list():
    src = open(ROOT + "/frontend/core/device_tables.cpp").read()
    return re.findall(r'\{"([^"]+)", "([^"]+)"\}', src)[:75]


def header_of(name):
    io = open(INCLUDE + "io.h").read()
    for m in re.finditer(r'defined\s*\(__AVR_(\w+)__\)\s*\n#\s*include <avr/(\w+\.h)>', io):
        if m.group(1).lower() == name:
            return m.group(2)
    raise SystemExit("no avr-libc header for " + name)


def libc_fuses(header):
    """{row: (bits, default)} and whether the part has boot lock bits."""
    text = open(INCLUDE + header, encoding="latin-1").read()
    rows, names, current = {}, {}, None
    for line in text.split("\n"):
        m = re.match(r"\s*/\*\s*(Low|High|Extended|LFUSE|HFUSE|EFUSE|Fuse)\s+(Fuse\s+)?Byte",
                     line, re.I)
        if m:
            current = LIBC_SECTION[m.group(1).lower()]
            rows[current] = [[None] * 8, 0xFF]
            continue
        m = re.match(r"#define\s+FUSE_(\w+)\s+(\(unsigned char\))?\s*~_BV\((\d)\)", line)
        if m and current is not None:
            rows[current][0][int(m.group(3))] = m.group(1)
            names[m.group(1)] = int(m.group(3))
            continue
        m = re.match(r"#define\s+([LHE]?)FUSE_DEFAULT\s+(.*)", line)
        if m and current is not None:
            expr = m.group(2).split("/*")[0]
            value = 0xFF
            if "FUSE_" in expr:
                for n in re.findall(r"FUSE_(\w+)", expr):
                    value &= ~(1 << names[n]) & 0xFF
            else:
                value = int(re.search(r"0x([0-9a-fA-F]+)", expr).group(1), 16)
            rows[LIBC_SECTION.get({"L": "low", "H": "high", "E": "extended"}.get(
                m.group(1), "fuse"))][1] = value
    boot = "__BOOT_LOCK_BITS_0_EXIST" in text
    return rows, boot


def avrdude_memories(part):
    out = subprocess.run(["avrdude", "-p", part + "/S"], capture_output=True, text=True).stdout
    memories = {}
    for m in re.finditer(r'memory "(\w+)"\n(.*?)\n    ;', out, re.S):
        if m.group(1) not in MEMORY_ROW:
            continue
        masks = {}
        for key, letter in (("read", "o"), ("write", "i")):
            pattern = re.search(key + r'\s*=\s*"([^"]+)"', m.group(2))
            mask = 0
            if pattern:
                bits = pattern.group(1).replace(".", "").replace("-", "")
                for i, c in enumerate(bits):
                    if c == letter:
                        mask |= 1 << ((31 - i) % 8)
            masks[key] = mask
        memories[m.group(1)] = masks
    return memories


def row_of(part, name):
    libc, boot = libc_fuses(header_of(name))
    memories = avrdude_memories(part)
    single = "fuse" in memories
    out = []
    for row in range(4):
        memory = next((m for m in memories if MEMORY_ROW[m] == row), None)
        entry = {"Memory": memory}
        if memory is None:
            out.append(entry)
            continue
        if row == 3:
            bits = [None] * 8
            if memories[memory]["write"] == 0x06:  # the old parts: LB1 and LB2 in bits 1, 2
                bits[1], bits[2] = "LB1", "LB2"
            else:
                bits[0], bits[1] = "LB1", "LB2"
                if boot:
                    bits[2:6] = ["BLB01", "BLB02", "BLB11", "BLB12"]
            factory = 0xFF
        else:
            bits, factory = libc.get(row, [[None] * 8, 0xFF])
            bits = list(bits)
        entry.update(Bits=bits, Factory=factory, Readable=memories[memory]["read"],
                     Writable=memories[memory]["write"])
        settled = SETTLED.get((part, row), {})
        for key, value in settled.items():
            if key != "note":
                entry[key] = value
        entry["note"] = settled.get("note")
        named = sum(1 << b for b, n in enumerate(entry["Bits"]) if n)
        spien = sum(1 << b for b, n in enumerate(entry["Bits"]) if n == "SPIEN")
        # SPIEN cannot be changed in serial programming (datasheets, "SPIEN ... not accessible
        # in serial programming mode"), whatever avrdude's write instruction carries.
        entry["Writable"] &= named & ~spien
        entry["KeepOne"] = ~named & 0xFF
        entry["IspGone"] = sum(1 << b for b, n in enumerate(entry["Bits"])
                               if n in ("RSTDISBL", "RSTDSBL"))
        entry["DebugWire"] = sum(1 << b for b, n in enumerate(entry["Bits"]) if n == "DWEN")
        entry["LocksMemory"] = sum(1 << b for b, n in enumerate(entry["Bits"])
                                   if n in ("LB1", "LB2"))
        out.append(entry)
    return out, single


def names_text(bits):
    return "{" + ", ".join('"%s"' % b if b else "nullptr" for b in bits) + "}"


def emit():
    print("// Generated by scripts/gen_avr_fuse_table.py from avr-libc's device headers and")
    print("// avrdude 7.1's part descriptions, with the conflicts settled from the datasheets")
    print("// (noted at the row). Edit the script, not this file.")
    print('#include "frontend/core/avr_fuse_table.h"')
    print()
    print("namespace qf {")
    print()
    print("// One row per part, in the order of kAvrDevices.")
    print("// clang-format off")
    print("const std::array<AvrFuseRow, kAvrDeviceCount> kAvrFuseRows = {{")
    for part, name in device_list():
        rows, _ = row_of(part, name)
        print('    {.PartId = "%s",' % part)
        print("     .Clock = ClockFamily::%s," % CLOCK.get(part, "Unknown"))
        print("     .Bytes = {{")
        for row, entry in enumerate(rows):
            if entry["Memory"] is None:
                print("         {},  // no %s byte" % ROWS[row].lower())
                continue
            if entry["note"]:
                print("         // %s" % entry["note"])
            fields = ['.Memory = "%s"' % entry["Memory"], ".Bits = %s" % names_text(entry["Bits"]),
                      ".Factory = 0x%02X" % entry["Factory"],
                      ".Readable = 0x%02X" % entry["Readable"],
                      ".Writable = 0x%02X" % entry["Writable"],
                      ".KeepOne = 0x%02X" % entry["KeepOne"]]
            for key in ("IspGone", "DebugWire", "LocksMemory"):
                if entry[key]:
                    fields.append(".%s = 0x%02X" % (key, entry[key]))
            print("         {" + ", ".join(fields) + "},")
        print("     }}},")
    print("}};")
    print("// clang-format on")
    print()
    print("}  // namespace qf")


if __name__ == "__main__":
    sys.exit(emit())
