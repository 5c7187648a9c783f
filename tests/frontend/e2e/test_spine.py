"""Start-up, the frame, the Messages window and shut-down of the real front end."""

import os
import subprocess
import unittest

import qftest


def default_record():
    """The record a first start writes: atmega328p in the fuse dialog with low and high ticked,
    the four fuse values "0", PIC auto-detect, " -B 1", everything else zero."""
    return qftest.make_record()


class SpineTest(qftest.FrontTestCase):

    def test_first_start_shows_the_frame_and_quits_with_farewell(self):
        front = self.start()
        screen = front.wait_for("- Messages -")
        lines = screen.split("\n")
        self.assertIn("File  Port  Firmwares  AVR programmer  PIC programmer  MCS programmer",
                      lines[0])
        self.assertIn(" F4 AVR Fuses  F5 AVR Read/Write  F6 PIC Read/Write  F7 MCS Write"
                      "  F10 Menu  F12 Messages  Alt+X Exit", lines[29])
        self.assertIn("- Messages -", lines[20])  # the bottom nine rows above the status line
        with open(self.config_file, "rb") as f:
            self.assertEqual(f.read(), default_record())

        status, screen = front.quit()
        self.assertEqual(status, 0)
        after = screen.split("\n")
        farewell = [i for i, l in enumerate(after) if l == "Thank you for using quillforge"]
        self.assertEqual(len(farewell), 1, screen)
        self.assertEqual(after[farewell[0] + 1], "")  # one empty line follows
        self.assertNotIn("Alt+X Exit", screen)  # the text screen is gone before the farewell

    def test_menus_hold_their_items_and_keys(self):
        front = self.start()
        menus = {
            "M-f": ["Exit  Alt+x"],
            "M-o": ["Port Setting"],
            "M-a": ["Fuses                  F4", "Flash: Read/Write      F5",
                    "ISP clockspeed         F8", "AVRDUDE Version"],
            "M-p": ["Flash Read/write       F6"],
            "M-m": ["Flash write             F7"],
        }
        for key, items in menus.items():
            front.key(key)
            screen = front.wait_for(items[-1])
            for item in items:
                self.assertIn(item, screen, key)
            front.key("Escape")
            front.wait_gone(items[0])
        screen = front.open_firmwares_menu()
        self.assertIn("MCS Flasher", screen)
        self.assertIn("Pic16F Flasher", screen)
        front.key("Escape", "Escape")

    def test_messages_window_scrolls_closes_and_comes_back(self):
        front = self.start(env={"QUILLFORGE_TEST_RUN": "seq 1 20"})
        screen = front.wait_for("\n20 ")
        rows = [l.split()[0] for l in screen.split("\n")[21:28]]
        self.assertEqual(rows, [str(n) for n in range(14, 21)])  # the end: the last 7 lines

        front.key("Escape")  # Esc does not close it
        front.key("C-^")  # the window menu's Close does; its lines stay
        front.wait_for("Move/Size")
        front.key("Up", "Enter")
        front.wait_gone("- Messages -")
        front.key("F12")
        screen = front.wait_for("- Messages -")
        self.assertEqual(screen.split("\n")[21].split()[:3], ["seq", "1", "20"])  # from the top

        front.key("M-F3")  # Alt+F3 closes it too
        front.wait_gone("- Messages -")
        front.key("F12")
        front.wait_for("- Messages -")
        front.key("F12")  # a second F12 replaces the window, again from the first line
        screen = front.wait_for("- Messages -")
        self.assertEqual(screen.count("- Messages -"), 1)
        self.assertEqual(screen.split("\n")[21].split()[:3], ["seq", "1", "20"])
        status, _ = front.quit()
        self.assertEqual(status, 0)

    def test_exit_status_is_that_of_the_last_tool(self):
        tool = os.path.join(self.tmp, "fails")
        with open(tool, "w") as f:
            f.write("#!/bin/sh\necho \"it failed\"\nexit 3\n")
        os.chmod(tool, 0o755)
        front = self.start(env={"QUILLFORGE_TEST_RUN": tool})
        front.wait_for("it failed")
        status, _ = front.quit()
        self.assertEqual(status, 3)

    def test_missing_tool_is_a_message_and_status_127(self):
        front = self.start(env={"QUILLFORGE_TEST_RUN": "no-such-tool-here -x"})
        front.wait_for('Error: cannot start "no-such-tool-here": No such file or directory')
        status, _ = front.quit()
        self.assertEqual(status, 127)

    def test_short_settings_file_is_kept_and_reported(self):
        os.makedirs(os.path.dirname(self.config_file))
        with open(self.config_file, "wb") as f:
            f.write(b"\x01\x02\x03")
        front = self.start()
        front.wait_for("Damaged settings file (3 of %d bytes) kept as /" % qftest.RECORD_SIZE)
        with open(self.config_file + ".bad", "rb") as f:
            self.assertEqual(f.read(), b"\x01\x02\x03")
        self.assertEqual(front.quit()[0], 0)
        with open(self.config_file, "rb") as f:
            self.assertEqual(f.read(), default_record())

    def test_first_start_on_an_account_without_config_folder(self):
        os.rmdir(os.path.join(self.home, ".config"))
        front = self.start()
        front.wait_for("Alt+X Exit")
        self.assertEqual(front.quit()[0], 0)
        with open(self.config_file, "rb") as f:
            self.assertEqual(f.read(), default_record())


class SettingsErrorTest(qftest.FrontTestCase):
    """Fatal settings errors end the program before the text interface starts."""

    def run_plain(self, user=None):
        cmd = [qftest.BIN]
        if user is not None:
            cmd = ["setpriv", "--reuid=%d" % user.pw_uid, "--regid=%d" % user.pw_gid,
                   "--clear-groups"] + cmd
        return subprocess.run(cmd, env={"HOME": self.home, "PATH": os.environ["PATH"],
                                        "TERM": "xterm"},
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=20)

    def test_missing_home_gives_status_2(self):
        os.rmdir(os.path.join(self.home, ".config"))
        os.rmdir(self.home)
        result = self.run_plain()
        self.assertEqual(result.returncode, 2)
        expected = ('\nUnerwarteter Fehler: Kann Directory "%s/.config/quillforge/" '
                    'nicht erstellen ...\n\n' % self.home)
        self.assertEqual(result.stdout.decode(), expected)

    def test_write_protected_settings_file_starts_and_fails_at_the_end(self):
        # Nothing is written before the end: the program starts, says that changes will not be
        # kept, and gives the file error (status 1) when it saves at the end.
        user = qftest.unprivileged_user()
        owner = user.pw_uid if user else os.getuid()
        gid = user.pw_gid if user else os.getgid()
        directory = os.path.dirname(self.config_file)
        os.makedirs(directory)
        with open(self.config_file, "wb") as f:
            f.write(default_record())
        for path in (self.tmp, self.home, os.path.join(self.home, ".config"), directory):
            os.chown(path, owner, gid)
        os.chown(self.config_file, owner, gid)
        os.chmod(self.config_file, 0o444)
        front = self.start(user=user, width=80, height=24)
        front.wait_for("changes will not be kept")
        status, screen = front.quit()
        self.assertEqual(status, 1)
        self.assertIn('Unerwarteter Fehler: Kann Datei "%s" nicht schreiben ...'
                      % self.config_file, screen.replace("\n", ""))
        with open(self.config_file, "rb") as f:
            self.assertEqual(f.read(), default_record())


if __name__ == "__main__":
    unittest.main()
