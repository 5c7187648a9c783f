"""The AVR dialogs of the real front end, against a fake avrdude that records its arguments."""

import os
import unittest

import qftest

HEAD = ["-c", "stk500v2", "-V", "-b", "115200"]


class AvrFlashDialogTest(qftest.FrontTestCase):

    def test_write_and_read_pass_the_file_name_as_one_argument(self):
        self.write_settings(qftest.make_record(avr_device=31, port=3, clock=2))
        front = self.start()
        front.set_fake("avrdude", out="avrdude: 1024 bytes of flash written\n")
        screen = front.press("F5", "Flashing AVR-File")
        self.assertIn("ISP-Clock      :  -B 10", screen)
        name = os.path.join(self.tmp, "my \"blink\" file.hex")
        front.key("Tab")
        front.type(name)
        front.key("M-f")
        front.wait_for("avrdude: 1024 bytes of flash written")
        self.assertEqual(front.fake_calls("avrdude"),
                         [HEAD + ["-p", "m328p", "-P", "/dev/ttyACM0", "-B", "10", "-U",
                                  "flash:w:" + name]])
        screen = front.wait_for("Flashing AVR-File")  # the dialog is back
        self.assertIn("Flashing MCU", screen)

        # Read into a file that does not exist yet: no question.
        front.key("M-r")
        front.wait_for("Reading MCU")
        self.assertEqual(front.wait_calls("avrdude", 2)[-1][-2:],
                         ["-U", "flash:r:" + name + ":i"])
        front.wait_idle()  # keys typed during a run are dropped

        # Esc brings the dialog back at once; only Exit leaves it.
        front.key("Escape")
        front.wait_for("Flashing AVR-File")
        front.press_until_gone("M-e", "Flashing AVR-File")
        self.assertEqual(front.quit()[0], 0)
        record = self.settings()
        self.assertEqual(qftest.read_text_field(record, qftest.AVR_FILE), name)
        self.assertEqual(qftest.read_number(record, qftest.AVR_DEVICE), 31)

    def test_read_into_existing_file_asks_first(self):
        existing = os.path.join(self.tmp, "old.hex")
        with open(existing, "w") as f:
            f.write(":00000001FF\n")
        self.write_settings(qftest.make_record(avr_file=existing))
        front = self.start()
        front.press("F5", "Flashing AVR-File")
        screen = front.overwrite_question()
        self.assertIn("old.hex", screen)
        self.assertIn("to overwrite it ?", screen)
        self.assertNotIn(self.tmp, screen)  # the name without its directory
        front.answer("Escape")  # counts as Cancel
        front.wait_for("Flashing AVR-File")
        self.assertEqual(front.fake_calls("avrdude"), [])

        front.overwrite_question()
        front.answer("Enter")  # Yes has the focus
        front.wait_for("Reading MCU")
        self.assertEqual(len(front.wait_calls("avrdude", 1)), 1)
        front.press_until_gone("M-e", "Flashing AVR-File")
        self.assertEqual(front.quit()[0], 0)

    def test_damaged_device_index_shows_the_default_device(self):
        self.write_settings(qftest.make_record(avr_device=5000, fuse_device=99,
                                               avr_file=os.path.join(self.tmp, "x.hex")))
        front = self.start()
        front.wait_for("out of range; the default is used")
        front.press("F5", "Flashing AVR-File")
        front.press("M-f", "Flashing MCU")
        self.assertIn("1200", front.wait_calls("avrdude", 1)[0])
        front.press_until_gone("M-e", "Flashing AVR-File")
        front.press("F4", "Fuse Settings")
        front.press("M-r", "Failure reading fuse bytes")
        self.assertIn("m328p", front.fake_calls("avrdude")[1])


class FuseDialogTest(qftest.FrontTestCase):

    def fuse_dialog(self, mask, fuses):
        """F4 with the ticks of mask and the fuse texts stored."""
        self.write_settings(qftest.make_record(fuse_mask=mask, fuses=fuses))
        front = self.start()
        front.press("F4", "Fuse Settings")
        return front

    def test_bad_value_is_refused_before_anything_runs(self):
        front = self.fuse_dialog(1, ("G1", "0", "0", "0"))
        # The value is checked before the guard asks anything.
        screen = front.question("M-f", "Value for Lo-Fuse is not", "Enter", "Fuse Settings")
        self.assertIn("numerical", screen)
        self.assertEqual(front.fake_calls("avrdude"), [])
        front.key("Escape")  # Esc leaves the fuse dialog
        front.wait_gone("Fuse Settings")
        self.assertEqual(front.quit()[0], 0)

    def test_cancel_on_the_warning_writes_nothing_and_yes_writes(self):
        front = self.fuse_dialog(3, ("FF", "de", "0", "0"))
        # The warning names the device, each byte and its new value; Cancel is the default.
        screen = front.question("M-f", "Write to the atmega328p:", "Escape", "Fuse Settings")
        self.assertIn("lfuse FF (was 62), hfuse DE (was D9)", screen)
        front.press("M-f", "Write to the atmega328p:")
        front.press("Enter", "Nothing written.")  # Enter alone never writes
        front.wait_for("Fuse Settings")
        self.assertEqual(front.fake_calls("avrdude"), [])

        front.set_fake("avrdude", err="avrdude: ser_open(): can't open device\n", status=1)
        front.press("M-f", "Write to the atmega328p:")
        front.press("M-w", "Setting fuses FAILED: avrdude ended with status 1")
        self.assertEqual(front.fake_calls("avrdude"),
                         [HEAD + ["-p", "m328p", "-B", "10", "-P", "/dev/ttyUSB0",
                                  "-U", "lfuse:w:0xFF:m", "-U", "hfuse:w:0xDE:m",
                                  "-U", "lfuse:r:-:h", "-U", "hfuse:r:-:h"]])
        front.set_fake("avrdude", status=0, err="",
                       out="avrdude: reading lfuse memory ...\n0xff\n"
                           "avrdude: reading hfuse memory ...\n0xde\n")
        front.press("M-f", "Write to the atmega328p:")
        front.press("M-w", "Setting Fuses done...")
        front.wait_for("Read back as written: lfuse FF, hfuse DE")
        front.press_until_gone("M-e", "Fuse Settings")
        self.assertEqual(front.quit()[0], 0)

    def test_read_fills_the_fields_and_a_failing_read_keeps_them(self):
        front = self.start()
        front.set_fake("avrdude", out="avrdude: reading lfuse memory ...\n0xff\n"
                                      "avrdude: reading hfuse memory ...\n0xde\n"
                                      "avrdude: reading efuse memory ...\n0x5\n"
                                      "avrdude: reading lock memory ...\n0x3f\n",
                       err="avrdude: AVR device initialized\n")
        front.press("F4", "Fuse Settings")
        front.press("M-r", "Reading fuse bytes finished successfully")
        screen = front.wait_for("Fuse Settings")
        for value, row in (("FF", "h Low"), ("DE", "h High"), ("5", "h Extended"),
                           ("3F", "h Lock")):
            self.assertEqual(qftest.fuse_value(screen, row), value, row)

        front.set_fake("avrdude", out="0x11\n", err="avrdude: error reading\n", status=1)
        front.press("M-r", "Failure reading fuse bytes")
        screen = front.wait_for("Fuse Settings")
        self.assertEqual(qftest.fuse_value(screen, "h High"), "DE")  # never read: kept
        front.press_until_gone("M-e", "Fuse Settings")
        self.assertEqual(front.quit()[0], 1)
        self.assertEqual(qftest.read_text_field(self.settings(), qftest.LOW_FUSE), "FF")  # a failed read
        self.assertEqual(qftest.read_text_field(self.settings(), qftest.HIGH_FUSE), "DE")


class SettingsDialogsTest(qftest.FrontTestCase):

    def test_port_and_clock_choices_are_reported_and_kept(self):
        self.write_settings(qftest.make_record(avr_file=os.path.join(self.tmp, "x.hex")))
        front = self.start()
        front.key("M-o")
        front.wait_for("Port Setting")
        front.key("p")
        front.wait_for("If the Arduino-Uno is a china clone")
        front.choose_radio("ttyACM0")  # from OK into the group, the arrows then choose
        front.key("Space")
        front.key("Escape")  # Esc keeps the new choice
        screen = front.wait_for("Arduino Uno Port is set to: /dev/ttyACM0")
        self.assertIn("-" * 53, screen)

        front.key("F8")
        front.wait_for("ISP-Clk")
        front.choose_radio("-B 20")
        front.key("Space")
        front.key("Enter")
        front.wait_for(" ISP-clockspeed set to :  -B 20")

        front.key("F5")
        front.wait_for("ISP-Clock      :  -B 20")
        front.key("M-f")
        front.wait_for("Flashing MCU")
        call = front.wait_calls("avrdude", 1)[0]
        self.assertEqual(call[call.index("-P") + 1], "/dev/ttyACM0")
        self.assertEqual(call[call.index("-B") + 1], "20")
        front.press_until_gone("M-e", "Flashing AVR-File")
        self.assertEqual(front.quit()[0], 0)

        again = self.start()
        again.key("F4")
        again.wait_for("Fuse Settings")
        again.key("M-r")
        again.wait_for("Failure reading fuse bytes")
        call = again.fake_calls("avrdude")[-1]
        self.assertEqual(call[call.index("-P") + 1], "/dev/ttyACM0")  # after a restart
        self.assertEqual(call[call.index("-B") + 1], "10")  # fuses always use -B 10

    def test_version_display_shows_standard_error_lines_only(self):
        front = self.start()
        front.set_fake("avrdude", out="AVRDUDE VERSION 0 (stdout)\n",
                       err="avrdude Version 9.9 of the fake\nunrelated\n")
        front.key("M-a")
        front.wait_for("AVRDUDE Version")
        front.key("v")
        screen = front.wait_for("Version AVRDUDE:")
        self.assertIn("avrdude Version 9.9 of the fake", screen)
        self.assertNotIn("stdout", screen)
        self.assertNotIn("unrelated", screen)


@unittest.skipUnless(os.environ.get("AVRDUDE_BIN"), "avrdude is not installed")
class RealAvrdudeTest(qftest.FrontTestCase):
    """Debian's avrdude, without fakes."""

    fake_names = ()

    def test_version_and_a_port_that_does_not_exist(self):
        self.write_settings(qftest.make_record(port=2, avr_device=31,
                                               avr_file=os.path.join(self.tmp, "x.hex")))
        front = self.start()
        front.press("M-a", "AVRDUDE Version")
        front.press("v", "avrdude version 7.1")
        front.press("F5", "Flashing AVR-File")
        front.press("M-f", "Writing flash FAILED: avrdude ended with status 1", timeout=30)
        front.wait_for("Flashing AVR-File", timeout=30)
        screen = front.press_until_gone("M-e", "Flashing AVR-File")
        self.assertIn("avrdude", screen.split("-U flash:w:")[1])
        status, _ = front.quit()
        self.assertEqual(status, 1)


class SelectHexFileTest(qftest.FrontTestCase):

    def test_file_dialog_lists_hex_files_of_the_current_files_directory(self):
        folder = os.path.join(self.tmp, "work")
        os.makedirs(folder)
        for name in ("a.hex", "b.ihx", "c.txt"):
            open(os.path.join(folder, name), "w").close()
        self.write_settings(qftest.make_record(avr_file=os.path.join(folder, "a.hex")))
        front = self.start()
        front.press("F5", "Flashing AVR-File")
        screen = front.file_dialog("b.ihx")
        self.assertIn("Hex-File", screen)
        self.assertIn("a.hex", screen)
        self.assertNotIn("c.txt", screen)
        front.key("Tab")
        front.key("Down", "Down")
        front.answer("Enter", question=front.FILE_DIALOG)
        front.wait_for("Flashing AVR-File")
        front.press_until_gone("M-e", "Flashing AVR-File")
        self.assertEqual(front.quit()[0], 0)
        self.assertEqual(qftest.read_text_field(self.settings(), qftest.AVR_FILE),
                         os.path.join(folder, "b.ihx"))


class FirmwareMenuTest(qftest.FrontTestCase):

    def test_install_asks_for_the_jumper_then_runs_avrdude(self):
        front = self.start(env={"QUILLFORGE_TEST_RUN": "echo earlier line"})
        front.wait_for("earlier line")
        front.open_firmwares_menu()
        front.key("Enter")
        front.wait_for("Remove Jumper JP3 to")
        # Cancel by its hot key: a Tab typed while the box is still taking the focus would be
        # lost, and the Enter after it would answer Yes.
        front.key("c")
        front.wait_gone("Remove Jumper JP3 to")
        self.assertEqual(front.fake_calls("avrdude"), [])

        front.open_firmwares_menu()
        front.key("m")
        front.wait_for("Remove Jumper JP3 to")
        front.key("Enter")
        screen = front.wait_for("Installing new firmware: quillforge as a MCS51 programmer")
        self.assertIn("earlier line", screen)  # the installer appends
        call = front.wait_calls("avrdude", 1)[0]
        self.assertEqual(call[:7], ["-c", "arduino", "-p", "m328p", "-P", "/dev/ttyUSB0", "-b"])
        image = call[-1][len("flash:w:"):-len(":i")]
        self.assertTrue(image.startswith("/tmp/quillforge-"))
        qftest.wait_until(lambda: not os.path.exists(image), "the image's removal after the run")
        self.assertEqual(front.quit()[0], 0)


if __name__ == "__main__":
    unittest.main()
