"""File names and tool lines as bytes: typed names in the file dialog, names that are not UTF-8,
the settings' byte limit, and Messages rows with such text."""

import os
import random
import unicodedata
import unittest

import qftest

TEXT_COLUMNS = 119  # the Messages window's text on a 120-column terminal, less its scroll bar


def fs(data):
    """Bytes as fake_calls() gives them back."""
    return data.decode("utf-8", "surrogateescape")


class FileDialogTest(qftest.FrontTestCase):

    def setUp(self):
        super().setUp()
        self.folder = os.path.join(self.tmp, "work")
        os.makedirs(os.path.join(self.folder, "sub"))
        for name in ("a.hex", "b.ihx", os.path.join("sub", "in.hex")):
            open(os.path.join(self.folder, name), "w").close()

    def select(self, front, folder=None):
        front.key("M-s")
        front.wait_for("\u250c " + (folder or self.folder))  # the listing's frame

    def wait_name_line(self, front, text):
        """Waits until the dialog's name line holds text."""
        def holds():
            rows = [l for l in front.screen().split("\n") if "name  " in l]
            return rows and text in rows[0]
        qftest.wait_until(holds, "%r in the name line" % text)

    def test_the_typed_name_is_the_result(self):
        self.write_settings(qftest.make_record(avr_file=os.path.join(self.folder, "a.hex")))
        front = self.start()
        front.key("F5")
        front.wait_for("Flashing AVR-File")
        # (keys and text in the file dialog, the file chosen relative to the folder)
        cases = [
            # Typed over the filter, then Tab around the list and Cancel to Open.
            ([("type", "b.ihx"), ("key", "Tab"), ("key", "Tab"), ("key", "Tab"),
              ("key", "Enter")], "b.ihx"),
            # Another entry highlighted (its name goes into the line), then a relative path
            # typed in its place.
            ([("key", "Tab"), ("key", "Down"), ("key", "Down"), ("wait", "a.hex"),
              ("key", "BTab")] + [("key", "BSpace")] * 5 +
             [("type", "sub/in.hex"), ("key", "Enter")], "sub/in.hex"),
            # A file that does not exist yet, to read into.
            ([("type", "../new.hex"), ("key", "Enter")], "new.hex"),
        ]
        folders = [self.folder, self.folder, os.path.join(self.folder, "sub")]
        for (steps, chosen), folder in zip(cases, folders):
            self.select(front, folder)
            for kind, what in steps:
                if kind == "type":
                    front.type(what)
                    self.wait_name_line(front, what)
                elif kind == "wait":
                    self.wait_name_line(front, what)
                else:
                    front.key(what)
            front.wait_gone("Hex-File")
            front.wait_for("Flashing AVR-File")
            calls = len(front.fake_calls("avrdude"))
            front.key("M-f")
            call = front.wait_calls("avrdude", calls + 1)[-1]
            self.assertEqual(call[-1], "flash:w:" + os.path.join(self.folder, chosen), chosen)
            front.wait_idle()

        # Esc keeps the name as it was, whatever was typed.
        self.select(front)
        front.type("zzz.hex")
        self.wait_name_line(front, "zzz.hex")
        front.key("Escape")
        front.wait_gone("Hex-File")
        front.press_until_gone("M-e", "Flashing AVR-File")
        self.assertEqual(front.quit()[0], 0)
        self.assertEqual(qftest.read_text_field(self.settings(), qftest.AVR_FILE),
                         os.path.join(self.folder, "new.hex"))

    def test_names_that_are_not_utf8_keep_their_bytes(self):
        latin = os.path.join(os.fsencode(self.folder), b"caf\xe9.hex")
        open(latin, "w").close()
        self.write_settings(qftest.make_record(avr_file=latin, pic_file=latin, mcs_file=latin))
        front = self.start()
        shown = self.folder + "/caf\\xE9.hex"

        # Opening a dialog and leaving it changes nothing.
        front.key("F7")
        self.assertIn(shown, front.wait_for("Flashing MCS-File"))
        front.press_until_gone("M-e", "Flashing MCS-File")

        # The tools get the bytes.
        for opener, title, tool in (("F5", "Flashing AVR-File", "avrdude"),
                                    ("F6", "Flashing PIC-File", "ardpicprog")):
            front.key(opener)
            self.assertIn(shown, front.wait_for(title))
            front.key("M-f")
            call = front.wait_calls(tool, 1)[0]
            self.assertIn(fs(latin), " ".join(call))
            front.wait_for(title)
            front.press_until_gone("M-e", title)

        # The overwrite question names the file readably.
        front.key("F5")
        front.wait_for("Flashing AVR-File")
        front.key("M-r")
        self.assertIn("caf\\xE9.hex", front.wait_for("already exists. Do you want"))
        front.key("Escape")
        front.wait_gone("already exists")

        # The file dialog lists the file readably, and choosing it gives its bytes.
        open(os.path.join(self.folder, "\u00fcber.hex"), "w").close()
        front.wait_for("Flashing AVR-File")
        self.select(front)
        screen = front.wait_for("caf\\xE9.hex")
        self.assertIn("\u00fcber.hex", screen)
        front.key("Tab", "Down", "Down", "Down")  # ../, sub/, a.hex, b.ihx, caf...
        front.key("Down")
        self.wait_name_line(front, "caf\\xE9.hex")
        front.key("Enter")
        front.wait_gone("Hex-File")
        front.key("M-f")
        self.assertEqual(front.wait_calls("avrdude", 2)[-1][-1], "flash:w:" + fs(latin))
        front.press_until_gone("M-e", "Flashing AVR-File")

        self.assertEqual(front.quit()[0], 0)
        record = self.settings()
        for at in (qftest.AVR_FILE, qftest.PIC_FILE, qftest.MCS_FILE):
            self.assertEqual(qftest.read_field_bytes(record, at), latin, at)


class ByteLimitTest(qftest.FrontTestCase):

    def test_fields_take_no_more_bytes_than_the_settings_hold(self):
        folder = os.path.join(self.tmp, "w")
        front = self.start()
        front.key("F5")
        front.wait_for("Flashing AVR-File")
        front.key("Tab")
        typed = folder + "/" + "\u00fc" * 200 + ".hex"
        front.type(typed)
        front.wait_for("\u00fc" * 40)
        front.key("M-f")
        name = front.wait_calls("avrdude", 1)[0][-1][len("flash:w:"):]
        kept = name.encode("utf-8", "surrogateescape")
        self.assertLessEqual(len(kept), qftest.TEXT_BYTES)
        self.assertGreater(len(kept), qftest.TEXT_BYTES - 2)  # every ü that fits
        self.assertTrue(typed.startswith(kept.decode()))  # valid UTF-8: no character cut
        front.wait_idle()
        front.press_until_gone("M-e", "Flashing AVR-File")

        # A fuse value holds two bytes: "ä" after a digit would need three.
        front.key("F4")
        front.wait_for("Fuse Settings")
        for _ in range(5):
            front.key("Tab")
        front.key("BSpace")
        front.type("1\u00e4")
        front.key("Escape")
        front.wait_gone("Fuse Settings")
        self.assertEqual(front.quit()[0], 0)
        record = self.settings()
        self.assertEqual(qftest.read_field_bytes(record, qftest.AVR_FILE), kept)
        self.assertEqual(qftest.read_field_bytes(record, qftest.LOW_FUSE), b"1")

        again = self.start()
        again.key("F5")
        again.wait_for("Flashing AVR-File")
        again.wait_for("\u00fc" * 40)  # the field holds the name, not nothing


def shown_cells(data):
    """The cells a Messages row gives the bytes of a line: (text, columns) each."""
    cells = []
    for ch in data.decode("utf-8", "surrogateescape"):
        code = ord(ch)
        if 0xDC80 <= code <= 0xDCFF:
            cells += [(c, 1) for c in "\\x%02X" % (code - 0xDC00)]
        elif ch == "\t":
            cells += [(" ", 1)] * (8 - sum(w for _, w in cells) % 8)
        elif code < 0x20 or 0x7F <= code <= 0x9F:
            cells += [(c, 1) for b in ch.encode() for c in "\\x%02X" % b]
        elif unicodedata.east_asian_width(ch) in "WF":
            cells.append((ch, 2))
        else:
            cells.append((ch, 1))
    return cells


def shown_row(data, first):
    """What a row of the window shows from column first on, trailing blanks left out."""
    row, column = "", 0
    for text, width in shown_cells(data):
        inside = [c for c in range(column, column + width) if first <= c < first + TEXT_COLUMNS]
        row += text if len(inside) == width else " " * len(inside)
        column += width
    return row.rstrip()


def messages_rows(front):
    rows = []
    for line in front.screen().split("\n")[21:28]:
        line = line.rstrip()
        if line and line[-1] in "▲▼▒█":
            line = line[:-1]
        rows.append(line.rstrip())
    return rows


class MessagesRowsTest(qftest.FrontTestCase):

    def wait_rows(self, front, expected, what):
        try:
            qftest.wait_until(lambda: messages_rows(front) == expected, str(what))
        except AssertionError:
            self.assertEqual(messages_rows(front), expected, what)  # shows the difference

    def run_output(self, data):
        output = os.path.join(self.tmp, "output")
        with open(output, "wb") as f:
            f.write(data)
        script = os.path.join(self.tmp, "tool")
        with open(script, "w") as f:
            f.write("#!/bin/sh\ncat %s\n" % output)
        os.chmod(script, 0o755)
        front = self.start(env={"QUILLFORGE_TEST_RUN": script})
        return front, [script.encode()] + [l for l in data.split(b"\n") if l]

    def test_rows_are_redrawn_whole_at_every_scroll_position(self):
        lines = [b"A" * 140, b"caf\xe9 latin", "\u5bbd".encode() * 70, "\u00fc".encode() * 140,
                 b"short", b"tab\tend", "\u5bbd\u5b57 wide".encode(), b"n1", b"n2"]
        front, log = self.run_output(b"\n".join(lines) + b"\n")
        front.wait_for("n2")
        front.wait_idle()
        self.assertEqual(messages_rows(front), [shown_row(l, 0) for l in log[3:]])
        # (keys, first line shown, first column shown)
        cases = [
            (["PPage"], 0, 0),
            (["Down"], 1, 0),
            (["Down"], 2, 0),
            (["Right", "Right", "Right"], 2, 3),
            (["Up"], 1, 3),
            (["Right"], 1, 4),
            (["PPage"], 0, 4),
        ]
        for keys, top, first in cases:
            front.key(*keys)
            self.wait_rows(front, [shown_row(l, first) for l in log[top:top + 7]], keys)

    def test_random_bytes_leave_no_row_blank(self):
        data = random.Random(5).randbytes(2 * 1024 * 1024)
        front, _ = self.run_output(data + b"\nEND-OF-RANDOM\n")
        front.wait_for("END-OF-RANDOM", timeout=30)
        front.wait_idle()
        for keys in ([], ["PPage"], ["PPage"]):
            front.key(*keys)
            qftest.wait_until(lambda: all(messages_rows(front)), "every row drawn")


if __name__ == "__main__":
    unittest.main()
