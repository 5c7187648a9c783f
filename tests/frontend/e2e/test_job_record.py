"""The record of jobs: each tool run appends a line to the log in the state folder, and a log
that cannot be written never stops a job."""

import hashlib
import os
import unittest

import qftest


class JobRecordTest(qftest.FrontTestCase):

    def flash(self, front, name):
        front.key("F5")
        front.wait_for("Flashing AVR-File")
        front.key("M-f")
        front.wait_for("avrdude: 600 bytes of flash written")
        front.wait_for("Flashing AVR-File")
        front.press_until_gone("M-e", "Flashing AVR-File")

    def test_a_flash_write_is_recorded_with_its_file_and_hash(self):
        hexfile = os.path.join(self.tmp, "blink.hex")
        with open(hexfile, "w") as f:
            f.write(":00000001FF\n")
        state = os.path.join(self.tmp, "state")
        self.write_settings(qftest.make_record(avr_device=31, avr_file=hexfile))
        front = self.start(env={"XDG_STATE_HOME": state})
        front.set_fake("avrdude", out="avrdude: 600 bytes of flash written\n", status=1)
        self.flash(front, hexfile)
        self.assertEqual(front.quit()[0], 1)
        log = os.path.join(state, "quillforge", "jobs.log")
        with open(log) as f:
            fields = f.read().rstrip("\n").split("\t")
        self.assertEqual(fields[1:6], ["F5 AVR flash", "m328p", hexfile,
                                       hashlib.sha256(b":00000001FF\n").hexdigest(), "exit 1"])
        self.assertRegex(fields[0], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$")
        self.assertRegex(fields[6], r"^\d+\.\d$")
        self.assertEqual(os.stat(os.path.dirname(log)).st_mode & 0o777, 0o700)

    def test_an_unwritable_log_is_said_once_and_the_job_goes_on(self):
        blocked = os.path.join(self.tmp, "not-a-folder")
        with open(blocked, "w"):
            pass
        self.write_settings(qftest.make_record(avr_device=31, avr_file="x.hex"))
        front = self.start(env={"XDG_STATE_HOME": blocked})
        front.set_fake("avrdude", out="avrdude: 600 bytes of flash written\n")
        self.flash(front, "x.hex")
        screen = front.wait_for("The record of jobs was not written")
        self.assertEqual(screen.count("The record of jobs was not written"), 1)
        self.assertIn("avrdude: 600 bytes of flash written", screen)
        self.assertEqual(len(front.fake_calls("avrdude")), 1)
        self.assertEqual(front.quit()[0], 0)


if __name__ == "__main__":
    unittest.main()
