"""The fuse dialog and its guard with the real avrdude, against our STK500v2 firmware on the
simulated Uno: reads and writes by memory name, the warning before a write, the read-back.
"""

import unittest

import qftest
from benchfront import M328P, T85, BenchFrontCase

FIRMWARE = qftest.required_env("STK500V2_ELF")
FACTORY = "internal 8 MHz oscillator, CKDIV8 on"


def fuses_of(target_bench):
    """The chip's fuse and lock bytes as the bench dumped them at its end."""
    lines = target_bench.dumped("fuses.txt").decode().split("\n")
    return dict(line.split() for line in lines if line)


class FuseBenchCase(BenchFrontCase):
    def rescue(self, front, shows=None, timeout=10.0):
        """Starts Rescue slow chip from its menu; waits for shows, if given."""
        front.press("M-a", "Rescue slow chip")
        front.key("r")
        if shows is not None:
            front.wait_for(shows, timeout)


class FuseGuardOnTheBench(FuseBenchCase):

    def run_dialog(self, target, device, mask, values, steps):
        """F4 on a bench with target; steps(front) acts in the dialog. The fuses the bench
        holds at the end."""
        with self.bench(FIRMWARE, target) as uno:
            front = self.start_front(uno, fuse_device=device, fuse_mask=mask, fuses=values)
            front.press("F4", "Fuse Settings")
            steps(front)
            self.leave(front, "Fuse Settings")
            self.finish(front, uno, status=None)
            return fuses_of(uno)

    def read_then_write_low(self, front, factory, shown_clock, written):
        front.press("M-r", "Reading fuse bytes finished successfully", timeout=30)
        self.assertIn(shown_clock, front.wait_for("clock: "))
        screen = front.wait_for("Fuse Settings")
        for value, row in zip(factory, ("h Low", "h High", "h Extended", "h Lock")):
            self.assertEqual(qftest.fuse_value(screen, row), value, screen)
        front.key("Tab")  # from the list to the low row's tick (ticked), then its value
        front.key("Tab", "Tab", "Tab", "Tab")
        front.type("\b\b" + written)
        screen = front.press("M-f", "Write to the ")
        self.assertIn("lfuse %s (was %s)" % (written, factory[0]), screen)
        self.assertIn("CKDIV8 unprogrammed", screen)
        front.press("M-w", "Read back as written: lfuse %s" % written, timeout=30)
        front.wait_for("Setting Fuses done...")

    def test_read_and_write_the_low_fuse(self):
        # (target, its list index, the factory fuses and lock as read, what the bench holds)
        cases = [
            ("m328p", M328P, ("62", "D9", "FF", "FF"), {"lfuse": "E2", "hfuse": "D9"}),
            ("t85", T85, ("62", "DF", "FF", "FF"), {"lfuse": "E2"}),
        ]
        for target, device, factory, held in cases:
            with self.subTest(target=target):
                fuses = self.run_dialog(target, device, 1, ("0", "0", "0", "0"), lambda front:
                                        self.read_then_write_low(front, factory, FACTORY, "E2"))
                self.assertEqual({name: fuses[name] for name in held}, held)

    def test_rstdisbl_only_with_the_typed_name(self):
        def steps(front):
            screen = front.press("M-f", "type atmega328p below")
            self.assertIn("DANGER: RSTDISBL: the reset pin becomes an I/O pin; this shield", screen)
            front.press("M-w", "type atmega328p exactly")  # nothing typed
            front.type("atmega328")
            front.press("Enter", "Nothing written.")  # Enter cancels
            front.wait_for("Fuse Settings")
            front.press("M-f", "type atmega328p below")
            front.type("atmega328p")
            front.press("M-w", "Read back as written: hfuse 59", timeout=30)
            # From the next reset on the chip never answers: the rescue finds nothing.
            front.press_until_gone("M-e", "Fuse Settings")
            self.rescue(front, "Rescue FAILED: the atmega328p did not answer at any ISP clock.",
                        timeout=120)
            front.wait_for("tries again with the clock on D3")
            # Cancel: RSTDISBL is not a clock setting.
            front.answer("Escape", question="tries again with the clock on D3")
            front.wait_idle()
            front.press("F4", "Fuse Settings")

        fuses = self.run_dialog("m328p", M328P, 2, ("0", "59", "0", "0"), steps)
        self.assertEqual(fuses["hfuse"], "59")

    def test_fresh_settings_write_nothing_on_enter(self):
        def steps(front):
            screen = front.press("M-f", "Write to the atmega328p:")
            self.assertIn("lfuse 00 (was 62), hfuse 00 (was D9)", screen)
            self.assertIn("type atmega328p below", screen)
            front.press("Enter", "Nothing written.")
            front.wait_for("Fuse Settings")

        # The record of a first start (low and high ticked, "0" each), on the bench's port.
        fuses = self.run_dialog("m328p", M328P, 3, ("0", "0", "0", "0"), steps)
        self.assertEqual((fuses["lfuse"], fuses["hfuse"]), ("62", "D9"))

    def test_spien_is_refused_before_anything_runs(self):
        def steps(front):
            screen = front.question("M-f", "SPIEN cannot be changed over ISP", "Enter",
                                    "Fuse Settings", gone="Information")
            self.assertIn("Not written", screen)

        fuses = self.run_dialog("m328p", M328P, 2, ("0", "F9", "0", "0"), steps)
        self.assertEqual(fuses["hfuse"], "D9")


class RescueOnTheBench(FuseBenchCase):
    """A chip moved to the 128 kHz oscillator, then to 16 kHz (CKDIV8 too), is found again at a
    slower ISP clock where it needs one, and given back its factory fuses."""

    def write_low(self, front, value, says):
        screen = front.press("M-f", "Write to the atmega328p:")
        self.assertIn(says, screen)
        front.press("M-w", "Read back as written: lfuse %s" % value, timeout=30)
        front.wait_for("Fuse Settings")

    def restore(self, front, answered, was, runs_at):
        screen = front.wait_for("Write the factory fuses at -B %d?" % answered, timeout=120)
        self.assertIn("The atmega328p answered at -B %d." % answered, screen)
        self.assertIn(runs_at, screen)
        self.assertIn("lfuse 62 (was %s)" % was, screen)
        front.press("M-w", "Read back as written: lfuse 62, hfuse D9, efuse FF", timeout=60)
        front.wait_for("Setting Fuses done...")
        front.wait_idle()

    def factory_fuses_at_the_end(self, front, uno):
        self.leave(front, "Fuse Settings")
        self.finish(front, uno, status=None)
        fuses = fuses_of(uno)
        self.assertEqual((fuses["lfuse"], fuses["hfuse"], fuses["efuse"]), ("62", "D9", "FF"))

    def test_slow_chips_found_again_and_restored(self):
        with self.bench(FIRMWARE, "m328p", max_seconds=300) as uno:
            front = self.start_front(uno, fuse_device=M328P, fuse_mask=1,
                                     fuses=("E3", "0", "0", "0"))
            front.press("F4", "Fuse Settings")
            self.write_low(front, "E3", "too slow for F4's ISP clock")
            front.press_until_gone("M-e", "Fuse Settings")
            # From the menu: the chip now runs at 128 kHz; the firmware slows down for it, so it
            # answers at the first clock already.
            self.rescue(front)
            self.restore(front, 10, "E3",
                         "The chip runs at about 128 kHz: internal 128 kHz oscillator.")

            # 16 kHz: F4's read finds no chip and offers the rescue, which answers at -B 250.
            front.press("F4", "Fuse Settings")
            front.key("Tab", "Tab", "Tab", "Tab", "Tab")  # the low value
            front.type("\b\b\b63")
            self.write_low(front, "63", "about 16 kHz")
            front.press("M-r", "did not answer at -B 10", timeout=30)
            front.key("Enter")  # Yes: look for it
            self.restore(front, 250, "63",
                         "The chip runs at about 16 kHz: internal 128 kHz oscillator with CKDIV8.")
            self.factory_fuses_at_the_end(front, uno)

    def test_a_chip_set_for_an_external_clock_brought_back_with_the_clock_on_d3(self):
        """lfuse E0: no answer at any -B; with D3 wired to XTAL1 (the bench's model takes it)
        the chip answers, gets its factory fuses through the guard, and the clock goes off."""
        with self.bench(FIRMWARE, "m328p", max_seconds=300,
                        extra_args=("--fuses", "l=E0")) as uno:
            front = self.start_front(uno, fuse_device=M328P, fuse_mask=1,
                                     fuses=("62", "0", "0", "0"))
            self.rescue(front, "Rescue FAILED: the atmega328p did not answer at any ISP clock.",
                        timeout=180)
            screen = front.wait_for("tries again with the clock on D3")
            self.assertIn("Wire D3 to the socket's XTAL1 pin", screen)
            # Yes
            screen = front.press("Enter", "Write the factory fuses at -B 10?", timeout=120)
            self.assertIn("The atmega328p answered at -B 10 with the clock on D3.", screen)
            self.assertIn("It runs on the clock on D3", screen)
            self.assertIn("lfuse 62 (was E0)", screen)
            front.press("M-w", "Read back as written: lfuse 62, hfuse D9, efuse FF", timeout=60)
            front.wait_for("The clock on D3 is off again", timeout=60)
            front.wait_idle()
            # Without the clock, the chip now answers at F4's own clock on its RC oscillator.
            front.press("F4", "Fuse Settings")
            front.press("M-r", "Reading fuse bytes finished successfully", timeout=30)
            self.assertIn(FACTORY, front.wait_for("clock: "))
            self.factory_fuses_at_the_end(front, uno)
            self.assertEqual(uno.dumped("refusals.txt"), b"")


if __name__ == "__main__":
    unittest.main()
