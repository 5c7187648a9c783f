"""The front end on the terminal types it is used on, as the terminal sees it: colours, line
drawing, keys and the mouse, with the start-up that asks no answerback of them."""

import re
import subprocess
import unittest

import qftest

SGR = re.compile(r"\x1b\[([0-9;]*)m")


def colours(line):
    """The colour codes (30 to 49, 90 to 107) set along a captured line."""
    codes = set()
    for match in SGR.finditer(line):
        for code in match.group(1).split(";"):
            if code and (30 <= int(code) <= 49 or 90 <= int(code) <= 107):
                codes.add(int(code))
    return codes


class TerminalTypesTest(qftest.FrontTestCase):

    def captured(self, front):
        return subprocess.run(["tmux", "-L", front.socket, "capture-pane", "-p", "-e", "-t",
                               "main"], check=True, capture_output=True, text=True).stdout

    def test_colours_lines_keys_and_mouse(self):
        # (TERM, menu bar background, status line key colour): a 256-colour terminal gets the
        # 16-colour theme (bright colours), screen the 8-colour one.
        cases = [
            ("xterm-256color", 107, 91),
            ("tmux-256color", 107, 91),
            ("screen", 47, 31),
        ]
        for term, menu_background, key_colour in cases:
            with self.subTest(term=term):
                front = self.start(env={"TERM": term})
                lines = self.captured(front).split("\n")
                self.assertIn(menu_background, colours(lines[0]), repr(lines[0]))
                self.assertIn("\x1b[%dmF4" % key_colour, lines[29])
                # The program asked for mouse reports in the form tmux sends them.
                flags = front.pane_flags("alternate_on", "mouse_any_flag", "mouse_sgr_flag")
                self.assertEqual(flags, {"alternate_on": "1", "mouse_any_flag": "1",
                                         "mouse_sgr_flag": "1"})

                # A function key, a line-drawn frame, Esc.
                front.key("F4")
                screen = front.wait_for("Fuse Settings")
                self.assertIn("┌" + "─" * 43 + "┐", screen)
                front.key("Escape")
                front.wait_gone("Fuse Settings")
                # An Alt key opens its menu.
                front.key("M-o")
                front.wait_for("Port Setting")
                front.key("Escape")
                front.wait_gone("Port Setting")
                # A click on a status line item.
                line = front.screen().split("\n")[29]
                front.click(line.index("F5 AVR Read/Write") + 1, 30)
                front.wait_for("Flashing AVR-File")
                front.press_until_gone("M-e", "Flashing AVR-File")
                self.assertEqual(front.quit()[0], 0)


if __name__ == "__main__":
    unittest.main()
