"""Identify and Verify in the flash dialogs (and Identify in F4), at 80x24, with the real
avrdude, ardpicprog (quillpic's link) and hexmuleide against our firmwares on the simulated Uno.

The bench's pseudo-terminal is lent the name /dev/ttyS0 (the front end's port 6), as the other
bench tests do. A chip changed between two verifies is changed with the tool itself, behind the
front end's back.
"""

import os
import random

import bench
import intel_hex
import qftest
from backup_bench_test import pic_hex, run

SIMUNO = qftest.required_env("SIMUNO_BIN")
AVRDUDE = qftest.required_env("AVRDUDE_BIN")
STK500V2 = qftest.required_env("STK500V2_ELF")
PIC16F = qftest.required_env("PIC16F_ELF")
MCS51 = qftest.required_env("MCS51_ELF")
QUILLPIC_DIR = qftest.required_env("QUILLPIC_DIR")
HEXMULEN_DIR = os.path.dirname(qftest.required_env("HEXMULEN_BIN"))
PORT_INDEX = 6
PORT_NAME = "/dev/ttyS0"
TOOL_TIMEOUT = 240  # as the tools' runs in backup_bench_test
# Fields of the settings record (qftest.make_record): the stored device indices.
FUSE_DEVICE_AT, AVR_DEVICE_AT, PIC_DEVICE_AT = 4, 28, 292


def stored_index(record, at):
    return int.from_bytes(record[at:at + 4], "little")


class BenchDialogs(qftest.FrontTestCase):
    """The front end on a small screen with the real tools on PATH."""

    fake_names = ()

    def start_front(self, port, **record):
        self.write_settings(qftest.make_record(port=PORT_INDEX, **record))
        return self.start(extra_path=(QUILLPIC_DIR, HEXMULEN_DIR), lend_port=(port, PORT_NAME),
                          width=80, height=24)

    def open_dialog(self, front, key, title):
        front.key(key)
        front.wait_for(title)

    def press(self, front, key, verdict):
        """Presses a dialog's button and waits for the verdict its job ends with."""
        front.key(key)
        screen = front.wait_for(verdict, timeout=TOOL_TIMEOUT)
        front.wait_idle()
        return screen

    def leave(self, front, title):
        """Exit, then the front end: the settings file then holds what the dialog showed. The
        screen between the two, with the Messages window no longer covered."""
        front.wait_for(title)
        front.key("M-e")
        screen = front.wait_gone(title)
        front.quit()  # its status is the last tool's
        return self.settings(), screen


class IdentifyOnTheBench(BenchDialogs):
    def test_avr(self):
        """F5 finds an m328p from the list's first entry; F4 a t85; an empty socket is said."""
        with bench.Bench(SIMUNO, STK500V2, "m328p", max_seconds=600) as avr:
            front = self.start_front(avr.port, avr_device=0, clock=0)
            self.open_dialog(front, "F5", "Flashing AVR-File")
            self.press(front, "M-i", "Identify done: atmega328p (signature 1e950f), selected")
            screen = front.wait_for("Flashing AVR-File")
            self.assertIn("│ atmega328p", screen)  # the list shows the part selected
            record, _ = self.leave(front, "Flashing AVR-File")
            self.assertEqual(stored_index(record, AVR_DEVICE_AT), 31)
        with bench.Bench(SIMUNO, STK500V2, "t85", max_seconds=600) as avr:
            front = self.start_front(avr.port, fuse_device=31)
            self.open_dialog(front, "F4", "Fuse Settings")
            front.key("M-i")
            front.wait_for("Fuse Settings")
            front.wait_idle(timeout=TOOL_TIMEOUT)
            record, screen = self.leave(front, "Fuse Settings")
            self.assertEqual(stored_index(record, FUSE_DEVICE_AT), 66)  # attiny85
            self.assertIn("-B 10 -F", screen)
            self.assertIn("Identify done: attiny85 (signature 1e930b), selected", screen)
        with bench.Bench(SIMUNO, STK500V2, "m328p", max_seconds=600,
                         extra_args=("--socket", "empty")) as avr:
            front = self.start_front(avr.port, avr_device=31, clock=0)
            self.open_dialog(front, "F5", "Flashing AVR-File")
            self.press(front, "M-i", "Identify FAILED: no chip answers")
            record, screen = self.leave(front, "Flashing AVR-File")
            self.assertEqual(stored_index(record, AVR_DEVICE_AT), 31)
            self.assertIn("Identify FAILED: no chip answers: empty socket, or a clock too slow for "
                          "-B 1", screen)
            self.assertIn("device signature = 0x000000", screen)

    def test_pic(self):
        """A 628A selected from auto-detect; a 16F84 has no ID; no chip, no 13 V."""
        with bench.Bench(SIMUNO, PIC16F, "pic16f628a", max_seconds=600) as pic:
            front = self.start_front(pic.port, pic_device=23)
            self.open_dialog(front, "F6", "Flashing PIC-File")
            self.press(front, "M-i", "Identify done: pic16f628a, selected")
            record, _ = self.leave(front, "Flashing PIC-File")
            self.assertEqual(stored_index(record, PIC_DEVICE_AT), 11)
        for target, extra, verdict in (
                ("pic16f84", (), "Identify FAILED: the chip has no device ID"),
                ("pic16f628a", ("--socket", "empty"), "Identify FAILED: no chip found"),
                ("pic16f628a", ("--vpp", "off"), "Identify FAILED: no chip found")):
            with bench.Bench(SIMUNO, PIC16F, target, max_seconds=600, extra_args=extra) as pic:
                front = self.start_front(pic.port, pic_device=5)
                self.open_dialog(front, "F6", "Flashing PIC-File")
                self.press(front, "M-i", verdict)
                record, screen = self.leave(front, "Flashing PIC-File")
                self.assertEqual(stored_index(record, PIC_DEVICE_AT), 5, target)
                self.assertIn("Identify FAILED: the chip has no device ID (PIC16F84, 16F84A): choose it"
                              if target == "pic16f84" else
                              "Identify FAILED: no chip found: empty socket, or no 13 V programming "
                              "supply", screen)

    def test_mcs(self):
        with bench.Bench(SIMUNO, MCS51, "at89s52", max_seconds=600) as mcs:
            front = self.start_front(mcs.port)
            self.open_dialog(front, "F7", "Flashing MCS-File")
            self.press(front, "M-i", "Identify done: AT89S52")
            self.leave(front, "Flashing MCS-File")
        with bench.Bench(SIMUNO, MCS51, "at89s52", max_seconds=600,
                         extra_args=("--socket", "empty")) as mcs:
            front = self.start_front(mcs.port)
            self.open_dialog(front, "F7", "Flashing MCS-File")
            self.press(front, "M-i", "Identify FAILED: no chip answers")
            _, screen = self.leave(front, "Flashing MCS-File")
            self.assertIn("Identify FAILED: no chip answers: empty socket, or the Uno runs no MCS "
                          "Flasher", screen)
            self.assertIn("Fit jumper JP3 again", screen)


class VerifyOnTheBench(BenchDialogs):
    def test_avr(self):
        rng = random.Random(5)
        data = bytes(rng.randrange(256) for _ in range(300))
        image = os.path.join(self.tmp, "blink.hex")
        intel_hex.write_hex(image, data)
        other = os.path.join(self.tmp, "other.hex")
        intel_hex.write_hex(other, data[:0x41] + bytes([data[0x41] ^ 0x5A]) + data[0x42:])
        with bench.Bench(SIMUNO, STK500V2, "m328p", max_seconds=600) as avr:
            avrdude = (AVRDUDE, "-c", "stk500v2", "-b", "115200", "-p", "m328p", "-P", avr.port,
                       "-B", "1")
            run(*avrdude, "-U", "flash:w:%s:i" % image)
            front = self.start_front(avr.port, avr_device=31, avr_file=image, clock=0)
            self.open_dialog(front, "F5", "Flashing AVR-File")
            self.press(front, "M-v", "Verify done: the chip equals blink.hex (300 bytes)")
            run(*avrdude, "-U", "flash:w:%s:i" % other)
            self.press(front, "M-v", "Verify FAILED: blink.hex differs at 0x0041")
            _, screen = self.leave(front, "Flashing AVR-File")
            self.assertIn("Verify FAILED: blink.hex differs at 0x0041 (chip %02X, file %02X)"
                          % (data[0x41] ^ 0x5A, data[0x41]), screen)

    def test_pic(self):
        words = {a: (a * 0x2F1 + 0x1A5) & 0x3FFF for a in range(0, 64)}
        words[0x2007] = 0x3F62
        image = os.path.join(self.tmp, "led.hex")
        with open(image, "w") as f:
            f.write(pic_hex(words))
        changed = dict(words)
        changed[0x10] ^= 0x0101
        other = os.path.join(self.tmp, "other.hex")
        with open(other, "w") as f:
            f.write(pic_hex(changed))
        quillpic = os.path.join(QUILLPIC_DIR, "quillpic")
        with bench.Bench(SIMUNO, PIC16F, "pic16f628a", max_seconds=600) as pic:
            run(quillpic, "--erase", "--burn", "-p", pic.port, "-i", image)
            front = self.start_front(pic.port, pic_device=11, pic_file=image)
            self.open_dialog(front, "F6", "Flashing PIC-File")
            self.press(front, "M-v", "Verify done: the chip equals led.hex")
            run(quillpic, "--erase", "--burn", "-p", pic.port, "-i", other)
            self.press(front, "M-v", "Verify FAILED: led.hex differs at 0x0010")
            _, screen = self.leave(front, "Flashing PIC-File")
            self.assertIn("Verify FAILED: led.hex differs at 0x0010 (program memory: chip %04X, "
                          "file %04X)" % (changed[0x10], words[0x10]), screen)

    def test_mcs(self):
        rng = random.Random(52)
        data = bytes(rng.randrange(256) for _ in range(500))
        image = os.path.join(self.tmp, "blink.ihx")
        intel_hex.write_hex(image, data)
        other = os.path.join(self.tmp, "other.ihx")
        intel_hex.write_hex(other, data[:0x123] + bytes([data[0x123] ^ 0xFF]) + data[0x124:])
        hexmulen = os.path.join(HEXMULEN_DIR, "hexmulen")
        with bench.Bench(SIMUNO, MCS51, "at89s52", max_seconds=600) as mcs:
            run(hexmulen, "wr", mcs.port, image, "nowait")
            front = self.start_front(mcs.port, mcs_file=image)
            self.open_dialog(front, "F7", "Flashing MCS-File")
            self.press(front, "M-v", "Verify done: the chip equals blink.ihx (500 bytes)")
            run(hexmulen, "wr", mcs.port, other, "nowait")
            self.press(front, "M-v", "Verify FAILED: blink.ihx differs at 0x0123")
            _, screen = self.leave(front, "Flashing MCS-File")
            self.assertIn("Verify FAILED: blink.ihx differs at 0x0123 (chip %02X, file %02X)"
                          % (data[0x123] ^ 0xFF, data[0x123]), screen)
