"""The firmware check before a job, with the real unoprobe against each firmware on the
simulated Uno: a dialog whose firmware is not on the Uno says so with the fix and starts no
tool (the tools here are fakes, so a start would show as a call); the right one runs the job.
"""

import os
import sys
import time
import unittest

import qftest
from benchfront import BenchFrontCase

UNOPROBE_DIR = qftest.required_env("UNOPROBE_DIR")
FIRMWARES = {
    "stk500v2": (qftest.required_env("STK500V2_ELF"), "m328p"),
    "mcs51": (qftest.required_env("MCS51_ELF"), "at89s52"),
    "pic16f": (qftest.required_env("PIC16F_ELF"), "pic16f628a"),
}
# dialog key, its title, the tool it runs
DIALOGS = {
    "F5": ("Flashing AVR-File", "avrdude"),
    "F6": ("Flashing PIC-File", "ardpicprog"),
    "F7": ("Flashing MCS-File", "hexmuleide"),
}


class FirmwareCheckOnTheBench(BenchFrontCase):
    fake_names = qftest.FrontTestCase.fake_names  # fake tools, the real unoprobe
    tool_dirs = (UNOPROBE_DIR,)

    def run_job(self, firmware, key):
        """Starts the dialog's write against the firmware; the front end and the seconds from
        the key to the first line of the job's Messages."""
        elf, target = FIRMWARES[firmware]
        name = os.path.join(self.tmp, "blink.hex")
        with open(name, "w") as f:
            f.write(":00000001FF\n")
        uno = self.bench(elf, target)
        self.addCleanup(uno.close)
        front = self.start_front(uno, avr_file=name, pic_file=name, mcs_file=name)
        front.press(key, DIALOGS[key][0])
        front.key("M-f")
        return front, time.monotonic()

    def test_a_wrong_firmware_is_said_with_the_fix_and_no_tool_starts(self):
        pairings = [
            ("mcs51", "F5", "the MCS-51 programmer", "Firmwares -> AVR Flasher installs the one F5"),
            ("pic16f", "F5", "the PIC programmer", "Firmwares -> AVR Flasher installs the one F5"),
            ("stk500v2", "F6", "the AVR programmer", "Firmwares -> Pic16F Flasher installs the one F6"),
            ("pic16f", "F7", "the PIC programmer", "Firmwares -> MCS Flasher installs the one F7"),
        ]
        for firmware, key, running, fix in pairings:
            with self.subTest(firmware=firmware, dialog=key):
                front, pressed = self.run_job(firmware, key)
                # The dialog comes back at once with the verdict's start.
                front.wait_for("Not started: the Uno runs " + running, timeout=30)
                # A figure for the record, not a check: a busy machine slows the bench.
                print("%s on %s: said after %.2f s" % (key, firmware, time.monotonic() - pressed),
                      file=sys.stderr)
                self.assertEqual(front.fake_calls(DIALOGS[key][1]), [])
                front.press_until_gone("M-e", DIALOGS[key][0])
                front.wait_for(fix)  # the whole line in Messages
                self.assertEqual(front.quit()[0], 0)

    def test_the_right_firmware_runs_the_job(self):
        front, _ = self.run_job("mcs51", "F7")
        front.wait_for("Flashing MCU", timeout=30)
        self.assertEqual(len(front.wait_calls("hexmuleide", 1, timeout=30)), 1)
        self.assertNotIn("Not started", front.screen())
        front.press_until_gone("M-e", "Flashing MCS-File")
        self.assertEqual(front.quit()[0], 0)


if __name__ == "__main__":
    unittest.main()
