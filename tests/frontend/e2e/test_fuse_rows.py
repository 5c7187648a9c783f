"""The fuse dialog shows the bytes the chosen part has: a byte it lacks is "n/a" and cannot be
ticked, a single fuse byte stands in the low row; reads ask for those bytes only."""

import unittest

import qftest

ATMEGA8, ATTINY15 = 45, 55


def row_of(screen, label):
    return next(l for l in screen.split("\n") if label in l)


class FuseRowsTest(qftest.FrontTestCase):

    def fuse_dialog(self, device, mask, fuses, shows):
        """F4 with device, the ticks of mask and the fuse texts stored; the dialog's screen
        once it shows shows."""
        self.write_settings(qftest.make_record(fuse_device=device, fuse_mask=mask, fuses=fuses))
        front = self.start()
        return front, front.press("F4", shows)

    def test_missing_bytes_are_not_available_and_never_ticked(self):
        # A damaged or old file may hold a tick for the extended byte of an ATmega8.
        front, screen = self.fuse_dialog(ATMEGA8, 0b0111, ("E1", "D9", "FF", "FF"), "Ext.: n/a")
        self.assertIn("[ ]", row_of(screen, "Ext.: n/a"))
        self.assertIn("h High", screen)
        # The Tab order skips the row: from the list, low tick, high tick, lock tick, values.
        front.key("Tab", "Tab", "Tab", "Space")  # the lock tick
        screen = front.wait_for("Ext.: n/a")
        self.assertIn("[×]", row_of(screen, "h Lock"))
        self.assertIn("[ ]", row_of(screen, "Ext.: n/a"))
        front.set_fake("avrdude", out="avrdude: reading lfuse memory ...\n0xe1\n"
                                      "avrdude: reading hfuse memory ...\n0xd9\n"
                                      "avrdude: reading lock memory ...\n0xfc\n")
        front.press("M-r", "Reading fuse bytes finished successfully")
        call = front.wait_calls("avrdude", 1)[0]
        self.assertEqual(call[call.index("-U"):],
                         ["-U", "lfuse:r:-:h", "-U", "hfuse:r:-:h", "-U", "lock:r:-:h"])
        screen = front.wait_for("Fuse Settings")
        self.assertIn("FC", row_of(screen, "h Lock"))  # by its name, not as the third value
        self.assertIn("clock: internal 1 MHz oscillator", screen)
        front.press_until_gone("M-e", "Fuse Settings")
        self.assertEqual(front.quit()[0], 0)
        record = self.settings()
        self.assertEqual(qftest.read_number(record, qftest.FUSE_MASK), 0b1011)  # the extended tick is gone
        self.assertEqual(qftest.read_text_field(record, qftest.EXT_FUSE), "FF")  # its text is kept

    def test_a_single_fuse_byte_stands_in_the_low_row(self):
        front, screen = self.fuse_dialog(ATTINY15, 1, ("5C", "0", "0", "0"), "h Fuse")
        self.assertIn("High: n/a", screen)
        self.assertIn("Ext.: n/a", screen)
        front.set_fake("avrdude", out="avrdude: reading fuse memory ...\n0x5c\n"
                                      "avrdude: reading lock memory ...\n0x6\n")
        front.press("M-r", "Reading fuse bytes finished successfully")
        self.assertEqual(front.wait_calls("avrdude", 1)[0][-4:],
                         ["-U", "fuse:r:-:h", "-U", "lock:r:-:h"])
        front.wait_idle()
        front.press("M-f", "Write to the attiny15:")
        front.press("M-w", "Setting Fuses done...")
        call = front.wait_calls("avrdude", 2)[1]
        self.assertEqual(call[call.index("-U"):],
                         ["-U", "fuse:w:0x5C:m", "-U", "fuse:r:-:h"])
        front.press_until_gone("M-e", "Fuse Settings")
        self.assertEqual(front.quit()[0], 0)

    def test_moving_in_the_list_changes_the_rows(self):
        front = self.start()  # atmega328p
        front.key("F4")
        screen = front.wait_for("Fuse Settings")
        self.assertIn("h Extended", screen)
        for _ in range(14):  # up to atmega8 (45)
            front.key("Down")
        screen = front.wait_for("Ext.: n/a")
        self.assertIn("atmega8", screen)
        front.key("Up")
        front.wait_for("h Extended")
        front.press_until_gone("M-e", "Fuse Settings")
        self.assertEqual(front.quit()[0], 0)


if __name__ == "__main__":
    unittest.main()
