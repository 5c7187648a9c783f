"""The front end from the keyboard alone: frame keys, the Messages window, dialog keys."""

import os
import subprocess
import unittest

import qftest


def messages_rows(screen, height=30):
    """The seven text rows of the Messages window, which sits on the bottom rows."""
    return [line.split()[0] if line.split() else "" for line in
            screen.split("\n")[height - 9:height - 2]]


def fuse_row(screen, label):
    """What the fuse dialog's row labelled label shows before the label: frame, tick, value."""
    return next(l for l in screen.split("\n") if label in l).split(label)[0].split()


class FrameKeysTest(qftest.FrontTestCase):

    def test_frame_keys_work_after_a_menu_is_cancelled_with_messages_closed(self):
        front = self.start()
        front.key("M-F3")
        front.wait_gone("- Messages -")
        # (menu keys, an item of that menu, frame key, what it opens, key that closes it)
        cases = [
            (["M-a"], "AVRDUDE Version", "F4", "Fuse Settings", "Escape"),
            (["M-a"], "AVRDUDE Version", "F5", "Flashing AVR-File", "M-e"),
            # F6 is the key of the item the cancelled menu had selected.
            (["M-p"], "Flash Read/write", "F6", "Flashing PIC-File", "M-e"),
            (["M-m"], "Flash write", "F7", "Flashing MCS-File", "M-e"),
            (["F10", "Down"], "Exit  Alt+x", "F12", "- Messages -", "M-F3"),
            (["M-o"], "Port Setting", "F8", "ISP-clk", "Enter"),
        ]
        for menu, item, key, title, close in cases:
            for k in menu:
                front.key(k)
            front.wait_for(item)
            front.key("Escape")
            front.wait_gone(item)
            front.key(key)
            front.wait_for(title)
            front.key(close)
            front.wait_gone(title)
        front.wait_for("ISP-clockspeed set to")  # F8 opened the Messages window again
        front.key("M-F3")
        front.wait_gone("- Messages -")
        front.key("M-f")
        front.wait_for("Exit  Alt+x")
        front.key("Escape")
        front.wait_gone("Exit  Alt+x")
        self.assertEqual(front.quit()[0], 0)

    def test_clicking_f10_menu_on_the_status_line_enters_the_menu_bar(self):
        front = self.start()
        line = front.screen().split("\n")[29]
        front.click(line.index("F10 Menu") + 1, 30)
        front.key("Down")  # the first menu opens from the highlighted title
        front.wait_for("Exit  Alt+x")
        front.key("Escape", "Escape")
        front.wait_gone("Exit  Alt+x")


class MessagesKeysTest(qftest.FrontTestCase):

    def start_with_lines(self):
        return self.start_after_script("seq 1 20\nprintf 'wide%0200d\\n' 7\n", "wide000")

    def test_esc_leaves_the_window_open_and_its_keys_scroll_it(self):
        front = self.start_with_lines()
        # 22 lines: the command line, 1 to 20, the wide line; the end shows 15 to the wide one.
        self.assertEqual(messages_rows(front.screen())[0], "15")
        front.key("Escape")
        # (keys, first row shown afterwards)
        cases = [
            (["Up"], "14"),
            (["Down", "Down"], "15"),  # no further than the last line on the last row
            (["PPage"], "8"),
            (["NPage"], "15"),
        ]
        for keys, first in cases:
            front.key(*keys)
            qftest.wait_until(lambda: messages_rows(front.screen())[0].startswith(first),
                              "%s to show %r first" % (keys, first))
        self.assertIn("- Messages -", front.screen())
        front.key("Right", "Right")
        front.wait_for("\nde000")  # "wide..." two columns to the right
        front.key("Left")
        front.wait_for("\nide000")

    def test_the_window_scrolls_after_a_dialog_and_after_f12(self):
        front = self.start_with_lines()
        for opener, title, closer in (("F4", "Fuse Settings", "Escape"),
                                      ("F5", "Flashing AVR-File", "M-e"),
                                      ("F6", "Flashing PIC-File", "M-e")):
            front.key(opener)
            front.wait_for(title)
            front.key(closer)
            front.wait_gone(title)
            front.key("Up")
            qftest.wait_until(lambda: messages_rows(front.screen())[0] == "14",
                              "Up after %s" % title)
            front.key("Down")
            qftest.wait_until(lambda: messages_rows(front.screen())[0] == "15",
                              "Down after %s" % title)
        front.key("F12")  # a new window, from the first line
        front.wait_for("- Messages -")
        front.key("Down")
        qftest.wait_until(lambda: messages_rows(front.screen())[0] == "1", "Down after F12")


class DialogKeysTest(qftest.FrontTestCase):

    def test_hot_keys_and_esc_reach_the_dialog_from_a_full_input_line(self):
        name = os.path.join(self.tmp, "x" * (qftest.TEXT_BYTES - len(self.tmp) - 5) + ".hex")
        self.assertEqual(len(name), qftest.TEXT_BYTES)
        self.write_settings(qftest.make_record(fuses=("FF", "DE", "0", "0"), avr_file=name,
                                               pic_file=name, mcs_file=name))
        front = self.start()
        # (opener, title, Tabs to the full line, key, tool it runs or None when it leaves)
        cases = [
            ("F4", "Fuse Settings", 5, "M-r", "avrdude"),
            ("F4", "Fuse Settings", 5, "Escape", None),
            ("F5", "Flashing AVR-File", 1, "M-f", "avrdude"),
            ("F5", "Flashing AVR-File", 1, "M-e", None),
            ("F6", "Flashing PIC-File", 1, "M-r", "ardpicprog"),
            ("F7", "Flashing MCS-File", 0, "M-f", "hexmuleide"),
        ]
        for opener, title, tabs, key, tool in cases:
            front.key(opener)
            front.wait_for(title)
            for _ in range(tabs):
                front.key("Tab")
            calls = len(front.fake_calls(tool)) if tool else 0
            front.key(key)
            if tool:
                front.wait_calls(tool, calls + 1)
                front.wait_for(title)  # the dialog is back after the job
                front.key("M-e")
            front.wait_gone(title)
        self.assertEqual(front.quit()[0], 0)

    def test_fuse_dialog_focus_order_and_values_in_view(self):
        self.write_settings(qftest.make_record(fuse_mask=3, fuses=("1", "2", "3", "4")))
        front = self.start()
        front.key("F4")
        front.wait_for("Fuse Settings")
        # From the list: the four ticks, the four values, then Read and Flash.
        front.key("Tab", "Space")  # low tick off
        front.key("Tab", "Tab", "Tab", "Space")  # lock tick on
        front.key("Tab")
        front.type("A")  # the low value
        front.key("Tab", "Tab", "Tab")
        front.type("B")  # the lock value
        screen = front.wait_for("4B")

        # No shadow of a focused field covers the value below it.
        self.assertEqual(fuse_row(screen, "h Low"), ["│", "[", "]", "1A"])
        self.assertEqual(fuse_row(screen, "h High"), ["│", "[×]", "2"])
        self.assertEqual(fuse_row(screen, "h Extended"), ["│", "[", "]", "3"])
        self.assertEqual(fuse_row(screen, "h Lock"), ["│", "[×]", "4B"])
        front.key("Tab", "Tab", "Enter")  # Flash
        front.wait_for("Write to the atmega328p:")
        front.key("Escape")
        front.wait_gone("Write to the atmega328p:")
        front.press_until_gone("M-e", "Fuse Settings")
        self.assertEqual(front.quit()[0], 0)
        record = self.settings()
        self.assertEqual(qftest.read_number(record, qftest.FUSE_MASK), 0b1010)
        self.assertEqual(qftest.read_text_field(record, qftest.LOW_FUSE), "1A")
        self.assertEqual(qftest.read_text_field(record, qftest.LOCK_BITS), "4B")

    def test_arrow_keys_choose_in_the_port_and_clock_dialogs(self):
        front = self.start()
        # (opener keys, moves from the stored choice, leaving key, report)
        cases = [
            (["M-o", "p"], ["Down", "Down", "Down"], "Escape",
             "Arduino Uno Port is set to: /dev/ttyACM0"),
            (["M-o", "p"], ["Up"], "Enter", "Arduino Uno Port is set to: /dev/ttyUSB2"),
            (["F8"], ["Down", "Down"], "Escape", " ISP-clockspeed set to :  -B 10"),
            (["F8"], ["Down", "Up", "Up"], "Enter", " ISP-clockspeed set to :  -B 5"),
        ]
        for opener, moves, leave, report in cases:
            for k in opener:
                front.key(k)
                if k == "M-o":
                    # A hot key read while the menu still takes the focus is lost.
                    front.wait_for("Port Setting")
            front.wait_for("OK")
            front.key("BTab")  # from OK into the group, on the stored choice
            front.key(*moves)
            front.key(leave)
            front.wait_for(report)
        self.assertEqual(front.quit()[0], 0)
        record = self.settings()
        self.assertEqual((qftest.read_number(record, qftest.PORT_INDEX),
                          qftest.read_number(record, qftest.CLOCK_INDEX)), (2, 1))


class BurstTest(qftest.FrontTestCase):
    """Keys that reach the program in one write, as a paste or a fast typist sends them: each
    must act on what the key before it opened or focused."""

    def test_keys_in_one_write_each_reach_the_focus_the_key_before_left(self):
        self.write_settings(qftest.make_record(fuse_mask=3, fuses=("1", "2", "3", "4")))
        front = self.start()
        # A menu's hot key right after the key that opened the menu, then a dialog's keys.
        front.burst("M-o", "p", "BTab", "Down", "Down", "Down", "Enter")
        front.wait_for("Arduino Uno Port is set to: /dev/ttyACM0")
        # A dialog opened and used in one write: Tab moves on from the list, Space and the
        # typed letters act on the fields the Tabs reached (the low tick and both values).
        front.burst("F4", "Tab", "Space", "Tab", "Tab", "Tab", "Space", "Tab", "A",
                    "Tab", "Tab", "Tab", "B")
        screen = front.wait_for("4B")

        self.assertEqual(fuse_row(screen, "h Low"), ["│", "[", "]", "1A"])
        self.assertEqual(fuse_row(screen, "h Lock"), ["│", "[×]", "4B"])
        front.press_until_gone("M-e", "Fuse Settings")
        self.assertEqual(front.quit()[0], 0)


class TypeAheadTest(qftest.FrontTestCase):

    def test_keys_typed_while_a_tool_runs_are_discarded(self):
        self.write_settings(qftest.make_record(avr_file=os.path.join(self.tmp, "a.hex")))
        go = os.path.join(self.tmp, "go")
        front = self.start()
        # The tool runs until the test lets it end.
        with open(os.path.join(self.fakes, "avrdude.script"), "w") as f:
            f.write("while [ ! -e %s ]; do sleep 0.02; done\n" % go)
        front.key("F5")
        front.wait_for("Flashing AVR-File")
        front.key("M-f")
        front.wait_calls("avrdude", 1)
        # Unread while the tool runs: Alt+F again, and Enter (the default button, Exit).
        for key in ("M-f", "Enter"):
            subprocess.run(["tmux", "-L", front.socket, "send-keys", "-t", "main", key],
                           check=True)
        # Read while the tool runs, and dropped: only Esc and Ctrl+C would stop it.
        front.wait_read("the keys typed during the run")
        open(go, "w").close()
        front.wait_for("Flashing AVR-File")  # back, and not left by the Enter
        front.press_until_gone("M-e", "Flashing AVR-File")
        self.assertEqual(len(front.fake_calls("avrdude")), 1)
        self.assertEqual(front.quit()[0], 0)


if __name__ == "__main__":
    unittest.main()
