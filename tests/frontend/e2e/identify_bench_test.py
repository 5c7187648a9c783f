"""Identify and Verify in the flash dialogs (and Identify in F4), at 80x24, with the real
avrdude, ardpicprog (quillpic's link) and hexmuleide against our firmwares on the simulated Uno.

A chip changed between two verifies is changed with the tool itself, behind the front end's
back.
"""

import os
import random

import intel_hex
import qftest
from benchfront import (M328P, PIC16F84, PIC16F628A, PIC_AUTO_DETECT, T85, TOOL_TIMEOUT,
                        BenchFrontCase, avrdude, every_family, run)
from pic_hex import program_words, write_pic_hex

STK500V2, PIC16F, MCS51, QUILLPIC_DIR, HEXMULEN_DIR = every_family()


class BenchDialogs(BenchFrontCase):
    """The front end on a small screen with the real tools on PATH."""

    tool_dirs = (QUILLPIC_DIR, HEXMULEN_DIR)
    front_size = (80, 24)

    def leave(self, front, title):
        """Exit, then the front end: the settings file then holds what the dialog showed. The
        screen between the two, with the Messages window no longer covered."""
        screen = super().leave(front, title)
        front.quit()  # its status is the last tool's
        return self.settings(), screen

    def identify(self, front, key, title, verdict):
        front.press(key, title)
        return front.verdict("M-i", verdict, TOOL_TIMEOUT)

    def verify_twice(self, front, key, title, name, written, rewrite, failed):
        """Verify of the chip as written, then again after rewrite() put another image on it;
        the whole FAILED line once the dialog is left."""
        front.press(key, title)
        front.verdict("M-v", "Verify done: the chip equals " + name + written, TOOL_TIMEOUT)
        rewrite()
        front.verdict("M-v", "Verify FAILED: %s differs at " % name + failed.split()[0],
                      TOOL_TIMEOUT)
        _, screen = self.leave(front, title)
        self.assertIn("Verify FAILED: %s differs at %s" % (name, failed), screen)


def one_byte_apart(folder, name, seed, size, at, flip):
    """A random image of size bytes in folder/name and another, one byte flipped at at, beside
    it; the first's data and both names."""
    data = bytes(random.Random(seed).randrange(256) for _ in range(size))
    image = os.path.join(folder, name)
    intel_hex.write_hex(image, data)
    other = os.path.join(folder, "other" + os.path.splitext(name)[1])
    intel_hex.write_hex(other, data[:at] + bytes([data[at] ^ flip]) + data[at + 1:])
    return data, image, other


class IdentifyOnTheBench(BenchDialogs):
    def test_avr(self):
        """F5 finds an m328p from the list's first entry; F4 a t85; an empty socket is said."""
        with self.bench(STK500V2, "m328p", max_seconds=600) as avr:
            front = self.start_front(avr, avr_device=0, clock=0)
            self.identify(front, "F5", "Flashing AVR-File",
                          "Identify done: atmega328p (signature 1e950f), selected")
            screen = front.wait_for("Flashing AVR-File")
            self.assertIn("│ atmega328p", screen)  # the list shows the part selected
            record, _ = self.leave(front, "Flashing AVR-File")
            self.assertEqual(qftest.read_number(record, qftest.AVR_DEVICE), M328P)
        with self.bench(STK500V2, "t85", max_seconds=600) as avr:
            front = self.start_front(avr, fuse_device=M328P)
            front.press("F4", "Fuse Settings")
            front.key("M-i")
            front.wait_for("Fuse Settings")
            front.wait_idle(timeout=TOOL_TIMEOUT)
            record, screen = self.leave(front, "Fuse Settings")
            self.assertEqual(qftest.read_number(record, qftest.FUSE_DEVICE), T85)
            self.assertIn("-B 10 -F", screen)
            self.assertIn("Identify done: attiny85 (signature 1e930b), selected", screen)
        with self.bench(STK500V2, "m328p", max_seconds=600,
                        extra_args=("--socket", "empty")) as avr:
            front = self.start_front(avr, avr_device=M328P, clock=0)
            self.identify(front, "F5", "Flashing AVR-File", "Identify FAILED: no chip answers")
            record, screen = self.leave(front, "Flashing AVR-File")
            self.assertEqual(qftest.read_number(record, qftest.AVR_DEVICE), M328P)
            self.assertIn("Identify FAILED: no chip answers: empty socket, or a clock too slow for "
                          "-B 1", screen)
            self.assertIn("device signature = 0x000000", screen)

    def test_pic(self):
        """A 628A selected from auto-detect; a 16F84 has no ID; no chip, no 13 V."""
        with self.bench(PIC16F, "pic16f628a", max_seconds=600) as pic:
            front = self.start_front(pic, pic_device=PIC_AUTO_DETECT)
            self.identify(front, "F6", "Flashing PIC-File", "Identify done: pic16f628a, selected")
            record, _ = self.leave(front, "Flashing PIC-File")
            self.assertEqual(qftest.read_number(record, qftest.PIC_DEVICE), PIC16F628A)
        no_chip = ("Identify FAILED: no chip found: empty socket, or no 13 V programming "
                   "supply")
        # (bench target, its options, the verdict, the whole line)
        cases = [
            ("pic16f84", (), "Identify FAILED: the chip has no device ID",
             "Identify FAILED: the chip has no device ID (PIC16F84, 16F84A): choose it"),
            ("pic16f628a", ("--socket", "empty"), "Identify FAILED: no chip found", no_chip),
            ("pic16f628a", ("--vpp", "off"), "Identify FAILED: no chip found", no_chip),
        ]
        for target, extra, verdict, line in cases:
            with self.bench(PIC16F, target, max_seconds=600, extra_args=extra) as pic:
                front = self.start_front(pic, pic_device=PIC16F84)
                self.identify(front, "F6", "Flashing PIC-File", verdict)
                record, screen = self.leave(front, "Flashing PIC-File")
                self.assertEqual(qftest.read_number(record, qftest.PIC_DEVICE), PIC16F84, target)
                self.assertIn(line, screen)

    def test_mcs(self):
        with self.bench(MCS51, "at89s52", max_seconds=600) as mcs:
            front = self.start_front(mcs)
            self.identify(front, "F7", "Flashing MCS-File", "Identify done: AT89S52")
            self.leave(front, "Flashing MCS-File")
        with self.bench(MCS51, "at89s52", max_seconds=600,
                        extra_args=("--socket", "empty")) as mcs:
            front = self.start_front(mcs)
            self.identify(front, "F7", "Flashing MCS-File", "Identify FAILED: no chip answers")
            _, screen = self.leave(front, "Flashing MCS-File")
            self.assertIn("Identify FAILED: no chip answers: empty socket, or the Uno runs no MCS "
                          "Flasher", screen)
            self.assertIn("Fit jumper JP3 again", screen)


class VerifyOnTheBench(BenchDialogs):
    def test_avr(self):
        data, image, other = one_byte_apart(self.tmp, "blink.hex", 5, 300, 0x41, 0x5A)
        with self.bench(STK500V2, "m328p", max_seconds=600) as avr:
            avrdude(avr.port, "-U", "flash:w:%s:i" % image)
            front = self.start_front(avr, avr_device=M328P, avr_file=image, clock=0)
            self.verify_twice(front, "F5", "Flashing AVR-File", "blink.hex", " (300 bytes)",
                              lambda: avrdude(avr.port, "-U", "flash:w:%s:i" % other),
                              "0x0041 (chip %02X, file %02X)" % (data[0x41] ^ 0x5A, data[0x41]))

    def test_pic(self):
        words = program_words(64)
        words[0x2007] = 0x3F62
        image = os.path.join(self.tmp, "led.hex")
        write_pic_hex(image, words)
        changed = dict(words)
        changed[0x10] ^= 0x0101
        other = os.path.join(self.tmp, "other.hex")
        write_pic_hex(other, changed)
        quillpic = os.path.join(QUILLPIC_DIR, "quillpic")
        with self.bench(PIC16F, "pic16f628a", max_seconds=600) as pic:
            run(quillpic, "--erase", "--burn", "-p", pic.port, "-i", image)
            front = self.start_front(pic, pic_device=PIC16F628A, pic_file=image)
            self.verify_twice(front, "F6", "Flashing PIC-File", "led.hex", "",
                              lambda: run(quillpic, "--erase", "--burn", "-p", pic.port, "-i",
                                          other),
                              "0x0010 (program memory: chip %04X, file %04X)"
                              % (changed[0x10], words[0x10]))

    def test_mcs(self):
        data, image, other = one_byte_apart(self.tmp, "blink.ihx", 52, 500, 0x123, 0xFF)
        hexmulen = os.path.join(HEXMULEN_DIR, "hexmulen")
        with self.bench(MCS51, "at89s52", max_seconds=600) as mcs:
            run(hexmulen, "wr", mcs.port, image, "nowait")
            front = self.start_front(mcs, mcs_file=image)
            self.verify_twice(front, "F7", "Flashing MCS-File", "blink.ihx", " (500 bytes)",
                              lambda: run(hexmulen, "wr", mcs.port, other, "nowait"),
                              "0x0123 (chip %02X, file %02X)" % (data[0x123] ^ 0xFF, data[0x123]))
