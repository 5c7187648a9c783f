"""The front end on a small console: every dialog and box whole at 80x24, and used there."""

import os
import unittest

import qftest

WIDTH, HEIGHT = 80, 24


def dialog_frame(screen, title):
    """(left, top, right, bottom) of the frame below the title row, 0-based and inclusive, once
    all four corners and both sides are on the screen; None while any piece is missing."""
    lines = screen.split("\n")
    for row, line in enumerate(lines):
        if title not in line or row + 1 >= len(lines):
            continue
        below = lines[row + 1]
        left = below.find("┌")
        right = below.find("┐", left + 1)
        if left < 0 or right < 0:
            continue
        for bottom in range(row + 2, len(lines)):
            line = lines[bottom]
            if line[left:left + 1] == "└" and line[right:right + 1] == "┘":
                return left, row + 1, right, bottom
            if line[left:left + 1] != "│" or line[right:right + 1] != "│":
                break
    return None


class SmallConsoleCase(qftest.FrontTestCase):
    term = "xterm-256color"

    def start_small(self, env=None):
        # The status line is cut at 80 columns before "Alt+X Exit", which start() waits for.
        front = qftest.Front(self.home, self.fakes, env=dict(env or {}, TERM=self.term),
                             width=WIDTH, height=HEIGHT, fake_names=self.fake_names)
        self.fronts.append(front)
        front.wait_for("- Messages -")
        return front

    def assert_whole(self, front, title, buttons):
        """Waits for the dialog, checks its frame lies inside the desktop (between menu bar and
        status line) and that every button label is inside the frame."""
        found = []

        def whole():
            found[:] = [front.screen()]
            return dialog_frame(found[0], title) is not None

        qftest.wait_until(whole, "the whole frame of %r" % title)
        screen = found[0]
        left, top, right, bottom = dialog_frame(screen, title)
        self.assertGreaterEqual(left, 0, title)
        self.assertLessEqual(right, WIDTH - 1, title)
        self.assertGreaterEqual(top, 1, title)
        self.assertLessEqual(bottom, HEIGHT - 2, title)
        inside = [l[left:right + 1] for l in screen.split("\n")[top:bottom + 1]]
        for button in buttons:
            self.assertTrue(any(button in l for l in inside), "%s: %s\n%s" % (title, button, screen))
        return screen


class MessagesWindowTest(SmallConsoleCase):

    def test_vertical_bar_runs_beside_the_text_rows_only(self):
        front = self.start_small(env={"QUILLFORGE_TEST_RUN": "seq 1 20"})
        lines = front.wait_for("\n20 ").split("\n")
        title = next(i for i, l in enumerate(lines) if "- Messages -" in l)
        self.assertEqual(title, HEIGHT - 10)  # nine rows above the status line
        right = [l.ljust(WIDTH)[WIDTH - 1] for l in lines[title:title + 9]]
        self.assertNotIn("▲", lines[title])
        self.assertEqual(right[1], "▲")  # first text row
        self.assertEqual(right[7], "▼")  # last text row, above the horizontal bar
        self.assertEqual([l.split()[0] for l in lines[title + 1:title + 8]],
                         [str(n) for n in range(14, 21)])


class LiveOutputTest(SmallConsoleCase):

    def test_slow_tool_is_shown_while_it_runs(self):
        go = os.path.join(self.tmp, "go")
        self.write_settings(qftest.make_record(avr_file=os.path.join(self.tmp, "a.hex")))
        front = self.start_small()
        # Lines, then a "#" bar growing over two seconds on one line; the tool ends only once
        # the test has seen all of it.
        front.set_fake("avrdude", status=0)  # a failure would add a line about the port
        with open(os.path.join(self.fakes, "avrdude.script"), "w") as f:
            f.write('for n in 1 2 3 4 5 6; do echo "avrdude: step $n"; done\n'
                    'printf "Writing | "\n'
                    'for n in 1 2 3 4 5 6 7 8 9 10; do printf "##"; sleep 0.2; done\n'
                    'while [ ! -e %s ]; do sleep 0.05; done\n'
                    'printf " | 100%%%% 2.00s\\n\\navrdude done.\\n"\n' % qftest.shell_quote(go))
        front.key("F5")
        self.assert_whole(front, "Flashing AVR-File", ["Flash Hex"])
        front.key("M-f")
        screen = front.wait_for("Writing | ##")
        self.assertIn("avrdude: step 6", screen)
        self.assertNotIn("Flashing AVR-File", screen)  # still running
        bar = "Writing | " + "#" * 20
        qftest.wait_until(lambda: bar in [l.rstrip(" ▲▼▒") for l in front.screen().split("\n")],
                          "the whole bar, its line not yet ended")
        self.assertNotIn("avrdude done.", front.screen())
        self.assertFalse(os.path.exists(go))
        open(go, "w").close()

        self.assert_whole(front, "Flashing AVR-File", ["Exit"])
        lines = front.press_until_gone("M-e", "Flashing AVR-File").split("\n")
        title = next(i for i, l in enumerate(lines) if "- Messages -" in l)
        # The end of the log, as after any job: its last seven lines.
        self.assertEqual([l.rstrip(" ▲▼▒") for l in lines[title + 1:title + 8]],
                         ["avrdude: step 3", "avrdude: step 4",
                          "avrdude: step 5", "avrdude: step 6",
                          bar + " | 100% 2.00s", "avrdude done.",
                          "Writing flash done: avrdude ended with status 0"])
        self.assertEqual(front.quit()[0], 0)


PORTS = ["/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB2", "/dev/ttyACM0", "/dev/ttyACM1",
         "/dev/ttyACM2", "/dev/ttyS0"]


def closed_to(user, path):
    """True for a device file that exists and that user (None: this one) may not open."""
    if not os.path.exists(path):
        return False
    if user is None:
        return not os.access(path, os.R_OK | os.W_OK)
    st = os.stat(path)
    if st.st_uid == user.pw_uid or st.st_gid == user.pw_gid:
        return False
    return st.st_mode & 0o006 != 0o006


class PortHintTest(SmallConsoleCase):
    """The line below a failing tool's own when the port is the trouble. Which ports exist is
    the machine's: the expected lines are worked out from it."""

    def test_missing_port_names_the_ports_there_now(self):
        missing = next((i for i, p in enumerate(PORTS) if not os.path.exists(p)), None)
        if missing is None:
            self.skipTest("every port of the list exists here")
        present = [p[len("/dev/"):] for p in PORTS if os.path.exists(p)]
        self.write_settings(qftest.make_record(port=missing, avr_file="/tmp/x.hex"))
        front = self.start_small()
        error = "avrdude: ser_open(): can't open device \"%s\"" % PORTS[missing]
        front.set_fake("avrdude", err=error + "\n", status=1)
        front.key("F5")
        self.assert_whole(front, "Flashing AVR-File", ["Flash Hex"])
        front.key("M-f")
        if present:
            hint = "No %s here; present: %s (choose in Port -> Port Setting)" % (
                PORTS[missing], ", ".join(present))
        else:
            hint = "No %s nor any other port of Port -> Port Setting: Uno plugged in?" % (
                PORTS[missing])
        self.assert_whole(front, "Flashing AVR-File", ["Exit"])
        lines = [l.rstrip(" ▲▼▒") for l in front.press_until_gone("M-e", "Flashing AVR-File").split("\n")]
        at = lines.index(error)
        self.assertEqual(lines[at + 1], hint[:WIDTH - 1])  # the view's width
        self.assertEqual(front.quit()[0], 1)

    def test_port_without_permission_names_the_dialout_group(self):
        user = qftest.unprivileged_user()
        closed = next((i for i, p in enumerate(PORTS) if closed_to(user, p)), None)
        if closed is None:
            self.skipTest("no port of the list is closed to the test user here")
        if user is not None:
            for path in (self.tmp, self.home, os.path.join(self.home, ".config"), self.fakes):
                os.makedirs(path, exist_ok=True)
                os.chown(path, user.pw_uid, user.pw_gid)
        self.write_settings(qftest.make_record(port=closed, mcs_file="/tmp/m.ihx"))
        if user is not None:
            os.chown(os.path.dirname(self.config_file), user.pw_uid, user.pw_gid)
            os.chown(self.config_file, user.pw_uid, user.pw_gid)
        front = qftest.Front(self.home, self.fakes, env={"TERM": self.term}, width=WIDTH,
                             height=HEIGHT, fake_names=self.fake_names, user=user)
        self.fronts.append(front)
        front.wait_for("- Messages -")
        front.set_fake("hexmuleide", out="Error: cannot open the port\n", status=1)
        front.key("F7")
        self.assert_whole(front, "Flashing MCS-File", ["Flash Hex"])
        front.key("M-f")
        self.assert_whole(front, "Flashing MCS-File", ["Exit"])
        lines = [l.rstrip(" ▲▼▒") for l in front.press_until_gone("M-e", "Flashing MCS-File").split("\n")]
        at = lines.index("Error: cannot open the port")
        self.assertEqual(lines[at + 1], "No permission for %s: the user must be in the dialout "
                         "group" % PORTS[closed])
        self.assertEqual(front.quit()[0], 1)


class FlashDialogsTest(SmallConsoleCase):

    def test_avr_dialog_and_its_file_boxes(self):
        hex_file = os.path.join(self.tmp, "blink.hex")
        with open(hex_file, "w") as f:
            f.write(":00000001FF\n")
        self.write_settings(qftest.make_record(avr_device=31, avr_file=hex_file))
        front = self.start_small()
        buttons = ["Select Hex", "Flash Hex", "Read Flash", "Exit"]
        front.key("F5")
        self.assert_whole(front, "Flashing AVR-File", buttons)
        front.key("M-f")
        call = front.wait_calls("avrdude", 1)[0]
        self.assertEqual(call[-2:], ["-U", "flash:w:" + hex_file])
        self.assert_whole(front, "Flashing AVR-File", buttons)

        front.key("M-r")  # the file exists: the question comes first
        self.assert_whole(front, "Warning", ["Yes", "Cancel"])
        front.key("Escape")
        self.assert_whole(front, "Flashing AVR-File", buttons)

        front.key("M-s")
        self.assert_whole(front, "Hex-File", ["Cancel", "Open"])
        front.key("Escape")
        self.assert_whole(front, "Flashing AVR-File", buttons)
        front.press_until_gone("M-e", "Flashing AVR-File")
        self.assertEqual(len(front.fake_calls("avrdude")), 1)
        self.assertEqual(front.quit()[0], 0)

    def test_pic_and_mcs_dialogs(self):
        self.write_settings(qftest.make_record(pic_file="/tmp/led.hex", mcs_file="/tmp/m.ihx"))
        front = self.start_small()
        front.key("F6")
        self.assert_whole(front, "Flashing PIC-File", ["Select Hex", "Flash Hex", "Read Flash",
                                                       "Exit"])
        front.key("M-f")
        self.assertIn("/tmp/led.hex", front.wait_calls("ardpicprog", 1)[0])
        self.assert_whole(front, "Flashing PIC-File", ["Exit"])
        front.press_until_gone("M-e", "Flashing PIC-File")

        front.key("F7")
        self.assert_whole(front, "Flashing MCS-File", ["Select Hex", "Flash Hex", "Exit"])
        front.key("M-f")
        self.assertIn("/tmp/m.ihx", front.wait_calls("hexmuleide", 1)[0])
        self.assert_whole(front, "Flashing MCS-File", ["Exit"])
        front.press_until_gone("M-e", "Flashing MCS-File")
        self.assertEqual(front.quit()[0], 0)


class FlashDialogsOnScreenTest(FlashDialogsTest):
    term = "screen"


class OtherDialogsTest(SmallConsoleCase):
    term = "screen"

    def test_fuse_dialog_and_its_boxes(self):
        self.write_settings(qftest.make_record(fuse_mask=1, fuses=("G1", "0", "0", "0")))
        front = self.start_small()
        buttons = ["Read", "Flash", "Exit"]
        front.key("F4")
        self.assert_whole(front, "Fuse Settings", buttons)
        front.key("M-f")
        self.assert_whole(front, "Information", ["OK"])  # G1 is no value, asked before all
        front.key("Enter")
        self.assert_whole(front, "Fuse Settings", buttons)
        front.key("Tab", "Tab", "Tab", "Tab", "Tab")  # the low value
        front.type("\b\bE2")
        front.key("M-f")
        self.assert_whole(front, "Warning", ["Write", "Cancel"])
        front.key("Escape")
        self.assert_whole(front, "Fuse Settings", buttons)
        front.key("M-r")
        front.wait_for("Failure reading fuse bytes")
        self.assert_whole(front, "Fuse Settings", buttons)
        front.press_until_gone("M-e", "Fuse Settings")
        self.assertEqual(len(front.fake_calls("avrdude")), 1)

    def test_port_clock_and_firmware_boxes(self):
        front = self.start_small()
        front.key("M-o")
        front.wait_for("Port Setting")
        front.key("p")
        self.assert_whole(front, "Portsetting", ["OK", "ttyS0", "chose ttyACMx as used port."])
        front.choose_radio("ttyACM0")
        front.key("Space")
        front.key("Enter")
        front.wait_for("Arduino Uno Port is set to: /dev/ttyACM0")

        front.key("F8")
        self.assert_whole(front, "ISP-clk", ["OK", "-B 20"])
        front.choose_radio("-B 5")
        front.key("Space")
        front.key("Enter")
        front.wait_for("ISP-clockspeed set to :  -B 5")

        front.key("F10", "Right", "Right", "Down")
        front.wait_for("AVR Flasher (STK500v2)")
        front.key("Enter")
        self.assert_whole(front, "Warning", ["Yes", "Cancel"])
        front.key("Escape")
        front.wait_gone("Remove Jumper JP3")
        self.assertEqual(front.quit()[0], 0)


if __name__ == "__main__":
    unittest.main()
