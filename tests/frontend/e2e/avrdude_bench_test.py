"""The front end's AVR jobs with the real avrdude, against our firmware on the simulated Uno."""

import os
import random
import unittest

import intel_hex
import qftest
from benchfront import M328P, BenchFrontCase

FIRMWARE = qftest.required_env("STK500V2_ELF")


class FrontEndWithRealAvrdude(BenchFrontCase):

    def test_fuse_dialog_reads_the_simulated_chip_into_its_fields(self):
        with self.bench(FIRMWARE, "m328p") as uno:
            front = self.start_front(uno, fuses=("0", "0", "0", "0"))
            front.press("F4", "Fuse Settings")
            front.press("M-r", "Reading fuse bytes finished successfully", timeout=30)
            screen = front.wait_for("Fuse Settings")
            for value, row in (("62", "h Low"), ("D9", "h High"), ("FF", "h Extended"),
                               ("FF", "h Lock")):
                self.assertEqual(qftest.fuse_value(screen, row), value, screen)
            self.leave(front, "Fuse Settings")
            self.finish(front, uno)
        record = self.settings()
        self.assertEqual([qftest.read_text_field(record, at) for at in qftest.FUSE_TEXTS],
                         ["62", "D9", "FF", "FF"])

    def test_flash_dialog_writes_a_hex_file_into_the_simulated_chip(self):
        data = bytes(random.Random(7).randrange(256) for _ in range(600))
        hexfile = os.path.join(self.tmp, "blink.hex")
        intel_hex.write_hex(hexfile, data)
        with self.bench(FIRMWARE, "m328p") as uno:
            # Clock 1 is " -B 5".
            front = self.start_front(uno, avr_device=M328P, clock=1, avr_file=hexfile)
            front.press("F5", "Flashing AVR-File")
            front.press("M-f", "600 bytes of flash written", timeout=60)
            self.leave(front, "Flashing AVR-File")
            self.finish(front, uno)
            flash = uno.dumped("flash.bin")
        self.assertEqual(flash[:600], data)
        self.assertEqual(flash[600:], b"\xff" * (32768 - 600))


if __name__ == "__main__":
    unittest.main()
