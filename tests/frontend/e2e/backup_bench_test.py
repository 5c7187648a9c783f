"""Backup, restore and compare of whole chips from the Backup menu, with the real avrdude,
ardpicprog (quillpic's link) and hexmuleide against our firmwares on the simulated Uno.

Each family: the test puts known contents into the chip with the tool itself, backs it up from
the front end, erases (and for the AVR, changes a fuse), restores and compares. The bench's
pseudo-terminal is lent the name /dev/ttyS0 (the front end's port 6), as the other bench tests
do.
"""

import glob
import hashlib
import os
import random
import subprocess
import unittest

import bench
import intel_hex
import qftest

SIMUNO = qftest.required_env("SIMUNO_BIN")
AVRDUDE = qftest.required_env("AVRDUDE_BIN")
STK500V2 = qftest.required_env("STK500V2_ELF")
PIC16F = qftest.required_env("PIC16F_ELF")
MCS51 = qftest.required_env("MCS51_ELF")
QUILLPIC_DIR = qftest.required_env("QUILLPIC_DIR")
HEXMULEN_DIR = os.path.dirname(qftest.required_env("HEXMULEN_BIN"))
PORT_INDEX = 6
PORT_NAME = "/dev/ttyS0"
M328P = 31  # the front end's AVR list
PIC16F628A = 11  # the front end's PIC list
TOOL_TIMEOUT = 240


def run(*command):
    result = subprocess.run(list(command), capture_output=True, text=True, timeout=TOOL_TIMEOUT)
    if result.returncode != 0:
        raise AssertionError("%s failed:\n%s%s" % (command[0], result.stdout, result.stderr))
    return result.stdout + result.stderr


def avrdude(port, *operations):
    return run(AVRDUDE, "-c", "stk500v2", "-b", "115200", "-p", "m328p", "-P", port, "-B", "1",
               *operations)


def pic_hex(words):
    """HEX text of {word address: word}, words little-endian at twice their address."""
    lines = []
    for address in sorted(words):
        body = bytes([2, (address * 2 >> 8) & 0xFF, address * 2 & 0xFF, 0,
                      words[address] & 0xFF, words[address] >> 8])
        lines.append(":" + body.hex().upper() + "%02X" % (-sum(body) & 0xFF))
    return "\n".join(lines + [":00000001FF"]) + "\n"


def hex_words(text):
    """{word address: word} of a HEX text with 16-bit addressing (all a PIC16F needs)."""
    data = {}
    for line in text.split():
        raw = bytes.fromhex(line[1:])
        if raw[3] == 0:
            at = raw[1] << 8 | raw[2]
            for i, byte in enumerate(raw[4:4 + raw[0]]):
                data[at + i] = byte
    return {a // 2: data[a] | data.get(a + 1, 0) << 8 for a in data if a % 2 == 0}


class BenchFront(qftest.FrontTestCase):
    """The front end with the real tools on PATH, driven through the Backup menu."""

    fake_names = ()

    def start_front(self, port, **record):
        self.write_settings(qftest.make_record(port=PORT_INDEX, **record))
        return self.start(extra_path=(QUILLPIC_DIR, HEXMULEN_DIR), lend_port=(port, PORT_NAME))

    def menu(self, front, entry):
        front.key("M-b")
        front.wait_for("AT89S compare")
        front.key(entry)

    def answer(self, front, title, text=None):
        """Waits for a question, types text over what it offers (if given) and presses Enter."""
        front.wait_for(title, timeout=TOOL_TIMEOUT)
        if text is not None:
            front.type(text)
        front.key("Enter")
        front.wait_gone(title, timeout=30)

    def backup(self, front, entry, folder):
        self.menu(front, entry)
        self.answer(front, "backup")
        screen = front.wait_for("Backup done", timeout=TOOL_TIMEOUT)
        front.wait_idle()
        made = glob.glob(os.path.join(self.tmp, folder + "-*"))
        self.assertEqual(len(made), 1, screen)
        return made[0], screen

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
        with bench.Bench(SIMUNO, STK500V2, "m328p", max_seconds=1200) as uno:
            avrdude(uno.port, "-U", "flash:w:%s:i" % flash_file, "-U", "eeprom:w:%s:r" % eeprom_file,
                    "-U", "lfuse:w:0xE2:m")
            front = self.start_front(uno.port, avr_device=M328P, avr_file=flash_file)
            folder, screen = self.backup(front, "a", "m328p")
            with open(os.path.join(folder, "manifest.txt")) as f:
                manifest = f.read()
            for line in ("family avr", "part m328p", "signature 1e950f", "protected no",
                         "tool avrdude 7.1"):
                self.assertIn(line + "\n", manifest)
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
            front.key("M-w")  # the fuse guard's Write; Enter alone never writes
            front.wait_gone("Fuses differ", timeout=30)
            screen = front.wait_for("Restore done", timeout=TOOL_TIMEOUT)
            front.wait_idle()

            self.menu(front, "c")
            self.answer(front, "AVR compare")
            screen = front.wait_for("The chip equals the backup.", timeout=TOOL_TIMEOUT)
            self.assertIn("  lock: equal", screen)  # the window shows the last lines
            front.wait_idle()
            self.assertEqual(front.quit()[0], 0)
            self.assertEqual(uno.stop(), 0)
            self.assertEqual(uno.dumped("flash.bin")[:700], flash)
            self.assertEqual(uno.dumped("eeprom.bin"), eeprom)
        dialogs = [entry[1] for entry in self.job_log()]
        self.assertEqual(dialogs, ["AVR backup", "AVR restore", "AVR restore", "AVR compare"])

    def test_pic_backup(self):
        """16F628A: backup, erase, restore (verified by a read), compare."""
        words = {a: (a * 0x2F1 + 0x1A5) & 0x3FFF for a in range(0, 400)}
        words.update({0x2000: 0x0001, 0x2001: 0x0002, 0x2002: 0x0003, 0x2003: 0x0004,
                      0x2007: 0x3F62})
        words.update({0x2100 + n: (n * 37 + 5) & 0xFF for n in range(128)})
        image = os.path.join(self.tmp, "blink.hex")
        with open(image, "w") as f:
            f.write(pic_hex(words))
        quillpic = os.path.join(QUILLPIC_DIR, "quillpic")
        with bench.Bench(SIMUNO, PIC16F, "pic16f628a", max_seconds=1200) as pic:
            run(quillpic, "--erase", "--burn", "-d", "pic16f628a", "-p", pic.port, "-i", image)
            front = self.start_front(pic.port, pic_device=PIC16F628A, pic_file=image)
            folder, _ = self.backup(front, "p", "pic16f628a")
            with open(os.path.join(folder, "manifest.txt")) as f:
                manifest = f.read()
            for line in ("family pic", "part pic16f628a", "signature pic16f628a",
                         "protected no", "firmware Pic16F Flasher"):
                self.assertIn(line + "\n", manifest)
            self.assertIn("tool ardpicprog: quillpic ", manifest)

            run(quillpic, "--erase", "-d", "pic16f628a", "-p", pic.port)

            self.menu(front, "e")
            self.answer(front, "PIC restore")
            front.wait_for("Restore done and verified", timeout=TOOL_TIMEOUT)
            front.wait_idle()
            self.menu(front, "o")
            self.answer(front, "PIC compare")
            screen = front.wait_for("The chip equals the backup.", timeout=TOOL_TIMEOUT)
            self.assertIn("  configuration: equal", screen)
            front.wait_idle()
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
        with bench.Bench(SIMUNO, MCS51, "at89s52", max_seconds=1200) as mcs:
            run(hexmulen, "wr", mcs.port, image, "nowait")
            front = self.start_front(mcs.port, mcs_file=image)
            folder, _ = self.backup(front, "b", "at89s")
            with open(os.path.join(folder, "manifest.txt")) as f:
                manifest = f.read()
            for line in ("family mcs", "part AT89S52", "firmware MCS Flasher"):
                self.assertIn(line + "\n", manifest)

            run(hexmulen, "wr", mcs.port, other, "nowait")

            self.menu(front, "s")
            self.answer(front, "AT89S restore")
            front.wait_for("Restore done and verified", timeout=TOOL_TIMEOUT)
            front.wait_idle()
            self.menu(front, "m")
            self.answer(front, "AT89S compare")
            front.wait_for("The chip equals the backup.", timeout=TOOL_TIMEOUT)
            front.wait_idle()
            self.assertEqual(front.quit()[0], 0)
            self.assertEqual(mcs.stop(), 0)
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
        with bench.Bench(SIMUNO, STK500V2, target, max_seconds=600) as avr:
            front = self.start_front(avr.port, avr_device=M328P)
            self.menu(front, "r")
            self.answer(front, "AVR restore", folder)
            if question is not None:
                self.answer(front, question)  # Enter alone: no override
            screen = front.wait_for("nothing was written", timeout=TOOL_TIMEOUT)
            self.assertIn(expected, screen)
            front.wait_idle()
            self.assertEqual(front.quit()[0], 0)
            self.assertEqual(avr.stop(), 0)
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
        with bench.Bench(SIMUNO, STK500V2, "t85", max_seconds=600) as avr:
            front = self.start_front(avr.port, avr_device=M328P)
            self.menu(front, "c")
            self.answer(front, "AVR compare", folder)
            screen = front.wait_for("The chip differs from the backup in:", timeout=TOOL_TIMEOUT)
            self.assertIn("Another chip: its signature is 1e930b, the backup's 1e950f (m328p).", screen)
            front.wait_idle()
            self.assertEqual(front.quit()[0], 0)

    def test_a_damaged_manifest_or_file_is_refused_before_any_tool_runs(self):
        cases = []
        broken = self.backup_folder("broken-line")
        with open(os.path.join(broken, "manifest.txt")) as f:
            text = f.read()
        with open(os.path.join(broken, "manifest.txt"), "w") as f:
            f.write(text.replace("signature 1e950f", "signatur 1e950f"))
        cases.append((broken, "manifest line 4: unknown line"))
        cut = self.backup_folder("cut-short")
        with open(os.path.join(cut, "manifest.txt")) as f:
            text = f.read()
        with open(os.path.join(cut, "manifest.txt"), "w") as f:
            f.write(text[:text.index("file lock")])
        cases.append((cut, "no \"end\" line"))
        changed = self.backup_folder("changed-file")
        with open(os.path.join(changed, "flash.bin"), "r+b") as f:
            f.write(b"\x00")
        cases.append((changed, "flash.bin (flash) has changed since the backup"))
        for folder, expected in cases:
            with self.subTest(folder=os.path.basename(folder)):
                self.restore_refused("m328p", folder, expected)
        log = os.path.join(self.home, ".local", "state", "quillforge", "jobs.log")
        self.assertFalse(os.path.exists(log))


if __name__ == "__main__":
    unittest.main()
