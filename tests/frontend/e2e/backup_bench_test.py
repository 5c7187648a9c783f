"""Backup, restore and compare of whole chips from the Backup menu, with the real avrdude,
ardpicprog (quillpic's link) and hexmuleide against our firmwares on the simulated Uno.

Each family: the test puts known contents into the chip with the tool itself, backs it up from
the front end, erases (and for the AVR, changes a fuse), restores and compares.
"""

import glob
import hashlib
import os
import random
import unittest

import intel_hex
import qftest
from benchfront import (M328P, PIC16F628A, TOOL_TIMEOUT, BenchFrontCase, avrdude,
                        every_family, run)
from pic_hex import hex_words, program_words, write_pic_hex

STK500V2, PIC16F, MCS51, QUILLPIC_DIR, HEXMULEN_DIR = every_family()


class BenchFront(BenchFrontCase):
    """The front end with the real tools on PATH, driven through the Backup menu."""

    tool_dirs = (QUILLPIC_DIR, HEXMULEN_DIR)

    def menu(self, front, entry):
        front.press("M-b", "AT89S compare")
        front.key(entry)

    def answer(self, front, title, text=None):
        """Waits for a question, types text over what it offers (if given) and presses Enter."""
        front.wait_for(title, timeout=TOOL_TIMEOUT)
        if text is not None:
            front.type(text)
        front.answer("Enter", question=title, timeout=30)

    def backup(self, front, entry, folder):
        self.menu(front, entry)
        self.answer(front, "backup")
        screen = front.wait_for("Backup done", timeout=TOOL_TIMEOUT)
        front.wait_idle()
        made = glob.glob(os.path.join(self.tmp, folder + "-*"))
        self.assertEqual(len(made), 1, screen)
        return made[0], screen

    def restore_and_compare(self, front, restore, compare, restored):
        """Restore, then compare from the Backup menu (entry key, question title each), both
        with the folder offered; the screen with the compare's verdict."""
        for (entry, title), verdict in ((restore, restored),
                                        (compare, "The chip equals the backup.")):
            self.menu(front, entry)
            self.answer(front, title)
            screen = front.wait_for(verdict, timeout=TOOL_TIMEOUT)
            front.wait_idle()
        return screen

    def manifest(self, folder, lines):
        """The backup's manifest, which holds each of lines."""
        with open(os.path.join(folder, "manifest.txt")) as f:
            manifest = f.read()
        for line in lines:
            self.assertIn(line + "\n", manifest)
        return manifest

    def job_log(self):
        with open(os.path.join(self.home, ".local", "state", "quillforge", "jobs.log")) as f:
            return [line.rstrip("\n").split("\t") for line in f]


class BackupOnTheBench(BenchFront):
    def test_avr_backup(self):
        """m328p: backup, erase and a changed fuse, restore (the fuse asked for), compare."""
        rng = random.Random(21)
        flash = bytes(rng.randrange(256) for _ in range(700))
        eeprom = bytes(rng.randrange(256) for _ in range(1024))
        flash_file = os.path.join(self.tmp, "blink.hex")
        intel_hex.write_hex(flash_file, flash)
        eeprom_file = os.path.join(self.tmp, "eeprom.bin")
        with open(eeprom_file, "wb") as f:
            f.write(eeprom)
        with self.bench(STK500V2, "m328p", max_seconds=1200) as uno:
            avrdude(uno.port, "-U", "flash:w:%s:i" % flash_file, "-U", "eeprom:w:%s:r" % eeprom_file,
                    "-U", "lfuse:w:0xE2:m")
            front = self.start_front(uno, avr_device=M328P, avr_file=flash_file)
            folder, screen = self.backup(front, "a", "m328p")
            manifest = self.manifest(folder, ("family avr", "part m328p", "signature 1e950f",
                                              "protected no", "tool avrdude 7.1"))
            for memory in ("flash", "eeprom", "lfuse", "hfuse", "efuse", "lock", "signature",
                           "calibration"):
                self.assertIn("file %s %s.bin " % (memory, memory), manifest)
            self.assertNotIn("file fuse ", manifest)
            with open(os.path.join(folder, "lfuse.bin"), "rb") as f:
                self.assertEqual(f.read(), b"\xe2")

            # The chip erased and a fuse changed behind the front end's back.
            avrdude(uno.port, "-e", "-U", "lfuse:w:0x62:m")

            self.menu(front, "r")
            self.answer(front, "AVR restore")  # the folder just backed up is offered
            screen = front.wait_for("Fuses differ", timeout=TOOL_TIMEOUT)
            self.assertIn("lfuse: chip 0x62 -> backup 0xe2", screen)
            # The fuse guard's Write; Enter alone never writes.
            front.answer("M-w", question="Fuses differ", timeout=30)
            screen = front.wait_for("Restore done", timeout=TOOL_TIMEOUT)
            front.wait_idle()

            self.menu(front, "c")
            self.answer(front, "AVR compare")
            screen = front.wait_for("The chip equals the backup.", timeout=TOOL_TIMEOUT)
            self.assertIn("  lock: equal", screen)  # the window shows the last lines
            front.wait_idle()
            self.finish(front, uno)
            self.assertEqual(uno.dumped("flash.bin")[:700], flash)
            self.assertEqual(uno.dumped("eeprom.bin"), eeprom)
        dialogs = [entry[1] for entry in self.job_log()]
        self.assertEqual(dialogs, ["AVR backup", "AVR restore", "AVR restore", "AVR compare"])

    def test_pic_backup(self):
        """16F628A: backup, erase, restore (verified by a read), compare."""
        words = program_words(400)
        words.update({0x2000: 0x0001, 0x2001: 0x0002, 0x2002: 0x0003, 0x2003: 0x0004,
                      0x2007: 0x3F62})
        words.update({0x2100 + n: (n * 37 + 5) & 0xFF for n in range(128)})
        image = os.path.join(self.tmp, "blink.hex")
        write_pic_hex(image, words)
        quillpic = os.path.join(QUILLPIC_DIR, "quillpic")
        with self.bench(PIC16F, "pic16f628a", max_seconds=1200) as pic:
            run(quillpic, "--erase", "--burn", "-d", "pic16f628a", "-p", pic.port, "-i", image)
            front = self.start_front(pic, pic_device=PIC16F628A, pic_file=image)
            folder, _ = self.backup(front, "p", "pic16f628a")
            manifest = self.manifest(folder, ("family pic", "part pic16f628a",
                                              "signature pic16f628a", "protected no",
                                              "firmware Pic16F Flasher"))
            self.assertIn("tool ardpicprog: quillpic ", manifest)

            run(quillpic, "--erase", "-d", "pic16f628a", "-p", pic.port)

            screen = self.restore_and_compare(front, ("e", "PIC restore"), ("o", "PIC compare"),
                                              "Restore done and verified")
            self.assertIn("  configuration: equal", screen)
            self.assertEqual(front.quit()[0], 0)
            back = os.path.join(self.tmp, "back.hex")
            run(quillpic, "-d", "pic16f628a", "-p", pic.port, "-o", back, "--skip-ones")
        with open(back) as f:
            self.assertEqual(hex_words(f.read()), words)

    def test_at89s52_backup(self):
        """AT89S52: backup, another image written over it, restore, compare."""
        rng = random.Random(52)
        data = bytes(rng.randrange(256) for _ in range(3000))
        image = os.path.join(self.tmp, "blink.ihx")
        intel_hex.write_hex(image, data)
        other = os.path.join(self.tmp, "other.ihx")
        intel_hex.write_hex(other, bytes(255 - b for b in data))
        hexmulen = os.path.join(HEXMULEN_DIR, "hexmulen")
        with self.bench(MCS51, "at89s52", max_seconds=1200) as mcs:
            run(hexmulen, "wr", mcs.port, image, "nowait")
            front = self.start_front(mcs, mcs_file=image)
            folder, _ = self.backup(front, "b", "at89s")
            self.manifest(folder, ("family mcs", "part AT89S52", "firmware MCS Flasher"))

            run(hexmulen, "wr", mcs.port, other, "nowait")

            self.restore_and_compare(front, ("s", "AT89S restore"), ("m", "AT89S compare"),
                                     "Restore done and verified")
            self.finish(front, mcs)
            self.assertEqual(mcs.dumped("flash.bin")[:3000], data)


def write_backup(folder, manifest_lines, files):
    """A backup folder made by hand: files {name: bytes}, the manifest with their SHA-256."""
    os.makedirs(folder)
    lines = list(manifest_lines)
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        memory = name.split(".")[0]
        lines.append("file %s %s %s" % (memory, name, hashlib.sha256(data).hexdigest()))
    with open(os.path.join(folder, "manifest.txt"), "w") as f:
        f.write("\n".join(lines + ["end"]) + "\n")


M328P_MANIFEST = ("quillforge-backup 1", "family avr", "part m328p", "signature 1e950f",
                  "date 2027-01-01T10:00:00Z", "tool avrdude 7.1",
                  "firmware AVR Flasher (STK500v2)", "protected no")


class RestoreRefusals(BenchFront):
    """A restore that must not write anything: nothing of the chip changes."""

    def restore_refused(self, target, folder, expected, question=None):
        with self.bench(STK500V2, target, max_seconds=600) as avr:
            front = self.start_front(avr, avr_device=M328P)
            self.menu(front, "r")
            self.answer(front, "AVR restore", folder)
            if question is not None:
                self.answer(front, question)  # Enter alone: no override
            screen = front.wait_for("nothing was written", timeout=TOOL_TIMEOUT)
            self.assertIn(expected, screen)
            front.wait_idle()
            self.finish(front, avr)
            flash = avr.dumped("flash.bin")
        self.assertEqual(flash, b"\xff" * len(flash))
        return screen

    def backup_folder(self, name, manifest=M328P_MANIFEST, flash=b"\x0c\x94" * 64):
        folder = os.path.join(self.tmp, name)
        write_backup(folder, manifest, {"flash.bin": flash, "eeprom.bin": b"\x01" * 1024,
                                        "lfuse.bin": b"\xe2", "lock.bin": b"\xff"})
        return folder

    def test_restore_onto_another_part_is_refused_without_the_typed_name(self):
        folder = self.backup_folder("m328p-copy")
        screen = self.restore_refused("t85", folder, "signature 1e930b", question="Another chip")
        self.assertIn("is not the one backed up (m328p, 1e950f)", screen)
        # Only the read that named the chip ran.
        self.assertEqual([e[1] for e in self.job_log()], ["AVR restore"])

    def test_compare_with_another_part_names_its_signature(self):
        folder = self.backup_folder("m328p-copy")
        with self.bench(STK500V2, "t85", max_seconds=600) as avr:
            front = self.start_front(avr, avr_device=M328P)
            self.menu(front, "c")
            self.answer(front, "AVR compare", folder)
            screen = front.wait_for("The chip differs from the backup in:", timeout=TOOL_TIMEOUT)
            self.assertIn("Another chip: its signature is 1e930b, the backup's 1e950f (m328p).", screen)
            front.wait_idle()
            self.assertEqual(front.quit()[0], 0)

    def test_a_damaged_manifest_or_file_is_refused_before_any_tool_runs(self):
        def manifest_changed(change):
            def damage(folder):
                path = os.path.join(folder, "manifest.txt")
                with open(path) as f:
                    text = f.read()
                with open(path, "w") as f:
                    f.write(change(text))
            return damage

        def flash_changed(folder):
            with open(os.path.join(folder, "flash.bin"), "r+b") as f:
                f.write(b"\x00")

        # (folder, its damage, what the refusal says)
        cases = [
            ("broken-line", manifest_changed(lambda t: t.replace("signature 1e950f",
                                                                 "signatur 1e950f")),
             "manifest line 4: unknown line"),
            ("cut-short", manifest_changed(lambda t: t[:t.index("file lock")]),
             "no \"end\" line"),
            ("changed-file", flash_changed, "flash.bin (flash) has changed since the backup"),
        ]
        for name, damage, expected in cases:
            with self.subTest(folder=name):
                folder = self.backup_folder(name)
                damage(folder)
                self.restore_refused("m328p", folder, expected)
        log = os.path.join(self.home, ".local", "state", "quillforge", "jobs.log")
        self.assertFalse(os.path.exists(log))


if __name__ == "__main__":
    unittest.main()
