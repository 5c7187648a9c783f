"""The front end from the keyboard alone: frame keys, the Messages window, dialog keys."""

import os
import subprocess
import unittest

import qftest


def click(front, column, row):
    """A left click at a 1-based screen cell, as a terminal with SGR mouse reports sends it."""
    for end in ("M", "m"):
        data = "\x1b[<0;%d;%d%s" % (column, row, end)
        subprocess.run(["tmux", "-L", front.socket, "send-keys", "-t", "main", "-H"]
                       + ["%02x" % ord(c) for c in data], check=True)
        front.wait_read("click")


def messages_rows(screen, height=30):
    """The seven text rows of the Messages window, which sits on the bottom rows."""
    return [line.split()[0] if line.split() else "" for line in
            screen.split("\n")[height - 9:height - 2]]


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
        click(front, line.index("F10 Menu") + 1, 30)
        front.key("Down")  # the first menu opens from the highlighted title
        front.wait_for("Exit  Alt+x")
        front.key("Escape", "Escape")
        front.wait_gone("Exit  Alt+x")


class MessagesKeysTest(qftest.FrontTestCase):

    def start_with_lines(self):
        script = os.path.join(self.tmp, "lines")
        with open(script, "w") as f:
            f.write("#!/bin/sh\nseq 1 20\nprintf 'wide%0200d\\n' 7\n")
        os.chmod(script, 0o755)
        front = self.start(env={"QUILLFORGE_TEST_RUN": script})
        front.wait_for("wide000")
        return front

    def test_esc_leaves_the_window_open_and_its_keys_scroll_it(self):
        front = self.start_with_lines()
        # 22 lines: the command line, 1 to 20, the wide line; the end shows 15 to the wide one.
        self.assertEqual(messages_rows(front.screen())[0], "15")
        front.key("Escape")
        # (keys, first row shown afterwards)
        cases = [
            (["Up"], "14"),
            (["Down", "Down"], "16"),
            (["PPage"], "9"),
            (["NPage"], "16"),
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


if __name__ == "__main__":
    unittest.main()
