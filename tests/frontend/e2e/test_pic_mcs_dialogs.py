"""The PIC and MCS-51 dialogs of the real front end."""

import os
import shutil
import subprocess
import unittest

import intel_hex
import qftest
from benchfront import PORT_INDEX, PORT_NAME


class PicDialogTest(qftest.FrontTestCase):

    def test_write_read_and_overwrite_question(self):
        led = os.path.join(self.tmp, "led file.hex")
        self.write_settings(qftest.make_record(pic_device=11, pic_file=led, port=3))
        front = self.start()
        front.set_fake("ardpicprog", out="Device pic16f628a\nBurn done\n")
        screen = front.press("F6", "Flashing PIC-File")
        self.assertIn("With the exception of a PIC16F84", screen)
        self.assertIn("pic16f628a", screen)
        front.press("M-f", "Burn done")
        self.assertEqual(front.fake_calls("ardpicprog"),
                         [["--erase", "--burn", "--speed", "19200", "-d", "pic16f628a", "-p",
                           "/dev/ttyACM0", "-i", led]])
        front.wait_for("Flashing PIC-File")

        with open(led, "w") as f:
            f.write(":00000001FF\n")
        screen = front.overwrite_question()
        self.assertIn("led file.hex", screen)
        front.answer("Tab", "Enter")  # Cancel
        self.assertEqual(len(front.fake_calls("ardpicprog")), 1)  # nothing ran

        front.overwrite_question()
        front.answer("Enter")
        front.wait_for("Reading MCU")
        self.assertEqual(front.wait_calls("ardpicprog", 2)[-1],
                         ["--speed", "19200", "-d", "pic16f628a", "-p", "/dev/ttyACM0", "-o", led])
        front.wait_idle()  # keys typed during a run are dropped

        # Auto-detect (the last entry) drops the device option.
        front.key("NPage", "NPage", "NPage")
        front.key("M-f")
        front.wait_for("Flashing MCU")
        self.assertEqual(front.wait_calls("ardpicprog", 3)[-1][:5],
                         ["--erase", "--burn", "--speed", "19200", "-p"])
        front.wait_idle()  # keys typed during a run are dropped
        front.key("Escape")
        front.wait_for("Flashing PIC-File")  # Esc shows the dialog again
        front.press_until_gone("M-e", "Flashing PIC-File")
        self.assertEqual(front.quit()[0], 0)
        record = self.settings()
        self.assertEqual(qftest.read_number(record, qftest.PIC_DEVICE), 23)
        self.assertEqual(qftest.read_text_field(record, qftest.PIC_FILE), led)

    def test_damaged_index_shows_auto_detect(self):
        self.write_settings(qftest.make_record(pic_device=77))
        front = self.start()
        front.press("F6", "Flashing PIC-File")
        front.key("Tab")
        front.type("x.hex")
        front.press("M-f", "Flashing MCU")
        self.assertEqual(front.wait_calls("ardpicprog", 1),
                         [["--erase", "--burn", "--speed", "19200", "-p", "/dev/ttyUSB0", "-i",
                           os.path.join(os.getcwd(), "x.hex")]])  # from where it was started


class McsDialogTest(qftest.FrontTestCase):

    def test_write_esc_and_persistence(self):
        front = self.start()
        front.set_fake("hexmuleide", out="waiting for sync. adapter...\n\nhexmule done, thank you\n")
        front.press("F7", "Flashing MCS-File")
        front.press("M-f", "No file chosen: nothing was run")  # an empty file name runs nothing
        self.assertEqual(front.fake_calls("hexmuleide"), [])
        front.wait_for("Flashing MCS-File")

        name = os.path.join(self.tmp, "blink.ihx")
        front.type(name)  # the focus starts on the file name
        front.key("Escape")
        front.wait_for("Flashing MCS-File")  # back at once, the name kept
        front.key("M-f")
        front.wait_for("Flashing MCU")
        self.assertEqual(front.wait_calls("hexmuleide", 1)[-1],
                         ["wr", "/dev/ttyUSB0", name, "nowait"])
        front.press_until_gone("M-e", "Flashing MCS-File")
        self.assertEqual(front.quit()[0], 0)

        again = self.start()
        again.press("F7", "Flashing MCS-File")
        again.press("M-f", "Flashing MCU")
        self.assertEqual(again.wait_calls("hexmuleide", 2)[-1],
                         ["wr", "/dev/ttyUSB0", name, "nowait"])


@unittest.skipUnless(os.environ.get("HEXMULEN_BIN") and os.environ.get("FAKE_MCS_ADAPTER_BIN"),
                     "the flasher is not built")
class RealFlasherTest(qftest.FrontTestCase):
    """F7 runs the real hexmulen, found as hexmuleide on PATH, against the test adapter."""

    fake_names = ()

    def setUp(self):
        super().setUp()
        if os.geteuid() != 0 or not os.path.exists(PORT_NAME) or not shutil.which("unshare"):
            self.skipTest("needs root and /dev/ttyS0 to lend the adapter a port path")
        self.saved = os.path.join(self.tmp, "received.bin")
        self.adapter = subprocess.Popen(
            [os.environ["FAKE_MCS_ADAPTER_BIN"], "--signature", "52", "--save", self.saved,
             "--time-limit", "120"], stdout=subprocess.PIPE, text=True)
        line = self.adapter.stdout.readline().split()
        self.assertEqual(line[0], "PTY")
        self.pty = line[1]

    def tearDown(self):
        self.adapter.terminate()
        self.adapter.wait(timeout=10)
        self.adapter.stdout.close()
        super().tearDown()

    def test_f7_writes_through_the_flasher(self):
        hexfile = os.path.join(self.tmp, "prog.ihx")
        data = bytes(range(32))
        intel_hex.write_hex(hexfile, data)
        self.write_settings(qftest.make_record(port=PORT_INDEX, mcs_file=hexfile))
        bindir = os.path.dirname(os.environ["HEXMULEN_BIN"])
        self.assertTrue(os.path.exists(os.path.join(bindir, "hexmuleide")))
        # The port table has fixed paths: lend one's name to the adapter's pseudo-terminal in a
        # mount namespace of the front end's own.
        front = self.start(extra_path=(bindir,), lend_port=(self.pty, PORT_NAME))
        front.press("F7", "Flashing MCS-File")
        screen = front.press("M-f", "hexmule done, thank you", timeout=30)
        self.assertIn("Device   : AT89S52", screen)
        self.assertIn("writing flash (32 bytes)", screen)
        # The last lines show while the tool still runs; keys typed before it ends are dropped.
        front.wait_for("Flashing MCS-File", timeout=30)
        front.press_until_gone("M-e", "Flashing MCS-File")
        self.assertEqual(front.quit()[0], 0)
        self.adapter.terminate()
        self.adapter.wait(timeout=10)
        with open(self.saved, "rb") as f:
            self.assertEqual(f.read()[:32], data)


if __name__ == "__main__":
    unittest.main()
