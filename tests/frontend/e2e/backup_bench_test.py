"""Backup, restore and compare of whole chips from the Backup menu, with the real avrdude,
ardpicprog (quillpic's link) and hexmuleide against our firmwares on the simulated Uno.

Each family: the test puts known contents into the chip with the tool itself, backs it up from
the front end, erases (and for the AVR, changes a fuse), restores and compares. The bench's
pseudo-terminal is lent the name /dev/ttyS0 (the front end's port 6), as the other bench tests
do.
"""

import glob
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


class BackupOnTheBench(qftest.FrontTestCase):
    fake_names = ()  # the real tools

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

    def test_avr_backup_erase_restore_compare(self):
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
            self.answer(front, "Fuses differ", "write")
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
        if os.environ.get("QF_SHOW_JOBS"):
            print("\n".join("\t".join(e) for e in self.job_log()))
        dialogs = [entry[1] for entry in self.job_log()]
        self.assertEqual(dialogs, ["AVR backup", "AVR restore", "AVR restore", "AVR compare"])


if __name__ == "__main__":
    unittest.main()
