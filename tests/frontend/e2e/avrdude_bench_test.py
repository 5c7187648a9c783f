"""The front end's AVR jobs with the real avrdude, against our firmware on the simulated Uno.

The bench's pseudo-terminal is lent the name /dev/ttyS0 (the front end's port 6) inside the
front end's own mount namespace, as the front end's own end-to-end tests do.
"""

import os
import random
import unittest

import bench
import intel_hex
import qftest

SIMUNO = qftest.required_env("SIMUNO_BIN")
FIRMWARE = qftest.required_env("STK500V2_ELF")
PORT_INDEX = 6
PORT_NAME = "/dev/ttyS0"


def stk_bench():
    """Our STK500v2 firmware on the bench, programming an ATmega328P model."""
    return bench.Bench(SIMUNO, FIRMWARE, "m328p")


def field_before(screen, row):
    line = next(l for l in screen.split("\n") if row in l)
    return line.split(row)[0].split()[-1]


class FrontEndWithRealAvrdude(qftest.FrontTestCase):
    fake_names = ()  # the real /usr/bin/avrdude

    def test_fuse_dialog_reads_the_simulated_chip_into_its_fields(self):
        self.write_settings(qftest.make_record(port=PORT_INDEX, fuses=("0", "0", "0", "0")))
        with stk_bench() as bench:
            front = self.start(lend_port=(bench.port, PORT_NAME))
            front.key("F4")
            front.wait_for("Fuse Settings")
            front.key("M-r")
            front.wait_for("Reading fuse bytes finished successfully", timeout=30)
            screen = front.wait_for("Fuse Settings")
            for value, row in (("62", "h Low"), ("D9", "h High"), ("FF", "h Extended"),
                               ("FF", "h Lock")):
                self.assertEqual(field_before(screen, row), value, screen)
            front.press_until_gone("M-e", "Fuse Settings")
            self.assertEqual(front.quit()[0], 0)
            self.assertEqual(bench.stop(), 0)
        record = self.settings()
        self.assertEqual([qftest.read_text_field(record, at) for at in qftest.FUSE_TEXTS],
                         ["62", "D9", "FF", "FF"])

    def test_flash_dialog_writes_a_hex_file_into_the_simulated_chip(self):
        data = bytes(random.Random(7).randrange(256) for _ in range(600))
        hexfile = os.path.join(self.tmp, "blink.hex")
        intel_hex.write_hex(hexfile, data)
        # Device 31 is the ATmega328P, clock 1 is " -B 5".
        self.write_settings(qftest.make_record(avr_device=31, port=PORT_INDEX, clock=1,
                                               avr_file=hexfile))
        with stk_bench() as bench:
            front = self.start(lend_port=(bench.port, PORT_NAME))
            front.key("F5")
            front.wait_for("Flashing AVR-File")
            front.key("M-f")
            front.wait_for("600 bytes of flash written", timeout=60)
            front.wait_for("Flashing AVR-File")
            front.press_until_gone("M-e", "Flashing AVR-File")
            self.assertEqual(front.quit()[0], 0)
            self.assertEqual(bench.stop(), 0)
            flash = bench.dumped("flash.bin")
        self.assertEqual(flash[:600], data)
        self.assertEqual(flash[600:], b"\xff" * (32768 - 600))


if __name__ == "__main__":
    unittest.main()
