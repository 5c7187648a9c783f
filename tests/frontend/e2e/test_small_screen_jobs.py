"""At 80x24, as a hobbyist's console: no job by a plain letter, a way out of every wait, a
verdict after every job, and the settings file kept outside what reaches a tool."""

import os
import signal
import subprocess
import unittest

import qftest

WIDTH, HEIGHT = 80, 24


class SmallScreenCase(qftest.FrontTestCase):

    def start80(self, **kwargs):
        # start() waits for "Alt+X Exit": at 80 columns the status line keeps it.
        return self.start(width=WIDTH, height=HEIGHT, **kwargs)

    def program_pid(self, front):
        """The front end's own process: the child of the shell that tmux runs."""
        pane = subprocess.run(["tmux", "-L", front.socket, "display", "-p", "-t", "main",
                               "#{pane_pid}"], capture_output=True, text=True,
                              check=True).stdout.strip()
        found = []
        qftest.wait_until(lambda: found.extend(subprocess.run(
            ["pgrep", "-P", pane], capture_output=True, text=True).stdout.split()) or found,
            "the front end's process")
        return int(found[0])

    def script(self, tool, text):
        with open(os.path.join(self.fakes, tool + ".script"), "w") as f:
            f.write(text)

    def messages(self, front):
        """The screen's rows from the Messages window's title down."""
        lines = front.screen().split("\n")
        title = next(i for i, l in enumerate(lines) if "- Messages -" in l)
        return "\n".join(lines[title:])


class PlainLetterTest(SmallScreenCase):

    def test_a_plain_letter_on_a_focused_button_starts_no_job(self):
        hex_file = os.path.join(self.tmp, "blink.hex")
        with open(hex_file, "w") as f:
            f.write(":00000001FF\n")
        self.write_settings(qftest.make_record(avr_file=hex_file, pic_file=hex_file,
                                               mcs_file=hex_file))
        front = self.start80()
        # (opener, title, keys that put the focus on a button, letters typed there)
        cases = [
            ("F6", "Flashing PIC-File", ["BTab"], "pic16f628a"),  # lands on "Read Flash"
            ("F5", "Flashing AVR-File", ["BTab", "BTab"], "frfr"),
            ("F7", "Flashing MCS-File", ["Tab", "Tab", "Tab"], "fefs"),  # on "Flash Hex"
        ]
        for opener, title, moves, letters in cases:
            front.key(opener)
            front.wait_for(title)
            front.key(*moves)
            front.type(letters)
            # Alt+S answers: every letter before it has been handled, and none left the dialog.
            front.file_dialog()
            front.answer("Escape", question=front.FILE_DIALOG)
            self.assertIn(title, front.screen())
            front.press_until_gone("M-e", title)
        # The overwrite question's Yes has the focus; "y" is not Alt+Y.
        front.press("F5", "Flashing AVR-File")
        front.overwrite_question()
        front.type("y")
        front.answer("Escape")
        front.press_until_gone("M-e", "Flashing AVR-File")
        for tool in ("avrdude", "ardpicprog", "hexmuleide"):
            self.assertFalse(os.path.exists(os.path.join(self.fakes, tool + ".args")), tool)
        self.assertEqual(front.quit()[0], 0)


class StopKeyTest(SmallScreenCase):

    def test_a_stopped_or_killed_tool_leaves_its_verdict_and_a_trace(self):
        # (settings field, opener, title, tool, its script, its first output or None, the key
        # that stops it or None, the signal it ends by, the verdict, lines Messages holds,
        # lines it must not hold)
        cases = [
            # Esc stops a tool that never ends; a stopped tool tells nothing of the port.
            ("avr_file", "F5", "Flashing AVR-File", "avrdude",
             "printf 'Writing | ###'\nexec sleep 100000\n", "Writing | ###", "Escape",
             signal.SIGTERM, "Writing flash FAILED: avrdude was ended by SIGTERM",
             ["Stopped from the keyboard: SIGTERM sent to avrdude",
              "avrdude was ended by SIGTERM: the chip may be half written"],
             ["No /dev/ttyUSB0"]),
            # Ctrl+C stops one deaf to SIGTERM.
            ("pic_file", "F6", "Flashing PIC-File", "ardpicprog",
             "trap '' TERM\necho started\nwhile :; do sleep 1; done\n", "started", "C-c",
             signal.SIGKILL, "Writing PIC FAILED: ardpicprog was ended by SIGKILL",
             ["ardpicprog did not end on SIGTERM: SIGKILL sent",
              "ardpicprog was ended by SIGKILL: the chip may be half written"], []),
            # One killed halfway by something else.
            ("mcs_file", "F7", "Flashing MCS-File", "hexmuleide",
             "printf 'writing flash | ###'\nkill -9 $$\n", None, None,
             signal.SIGKILL, "Writing MCS-51 FAILED: hexmuleide was ended by SIGKILL",
             ["writing flash | ###",
              "hexmuleide was ended by SIGKILL: the chip may be half written"],
             ["Stopped from the keyboard"]),
        ]
        for (field, opener, title, tool, script, started, stop, ended_by, verdict, shown,
             not_shown) in cases:
            with self.subTest(tool=tool):
                self.write_settings(qftest.make_record(**{field: os.path.join(self.tmp, "a.hex")}))
                front = self.start80()
                self.script(tool, script)
                front.press(opener, title)
                front.key("M-f")
                if stop is not None:
                    front.wait_for(started)
                    front.wait_for("Esc stops it")
                    front.key(stop)
                # The dialog comes back with the verdict in it.
                screen = front.wait_for(verdict)
                self.assertIn(title, screen)
                front.press_until_gone("M-e", title)
                messages = self.messages(front)
                for line in shown:
                    self.assertIn(line, messages)
                for line in not_shown:
                    self.assertNotIn(line, messages)
                self.assertEqual(front.quit()[0], 128 + ended_by)  # the tool's status
                self.close_front(front)


class VerdictTest(SmallScreenCase):

    def test_a_failing_tool_in_each_flash_dialog_leaves_its_verdict_in_view(self):
        name = os.path.join(self.tmp, "x.hex")  # not there: no overwrite question
        self.write_settings(qftest.make_record(avr_file=name, pic_file=name, mcs_file=name))
        front = self.start80()
        cases = [
            ("F5", "Flashing AVR-File", "M-f", "avrdude",
             "Writing flash FAILED: avrdude ended with status 1"),
            ("F5", "Flashing AVR-File", "M-r", "avrdude",
             "Reading flash FAILED: avrdude ended with status 1"),
            ("F6", "Flashing PIC-File", "M-f", "ardpicprog",
             "Writing PIC FAILED: ardpicprog ended with status 1"),
            ("F6", "Flashing PIC-File", "M-r", "ardpicprog",
             "Reading PIC FAILED: ardpicprog ended with status 1"),
            ("F7", "Flashing MCS-File", "M-f", "hexmuleide",
             "Writing MCS-51 FAILED: hexmuleide ended with status 1"),
        ]
        for opener, title, job, tool, verdict in cases:
            front.set_fake(tool, out="Target device did not answer...\n", status=1)
            front.key(opener)
            front.wait_for(title)
            front.key(job)
            qftest.wait_until(lambda: verdict in front.screen() and title in front.screen(),
                              "%r in %s shown again" % (verdict, title))
            # In the dialog, between its frame lines, not in the Messages window under it.
            row = next(l for l in front.screen().split("\n") if verdict in l and "│" in l)
            inside = row[row.index("│"):].rstrip()
            self.assertIn(verdict, inside)
            self.assertTrue(inside.endswith("│"), row)
            front.press_until_gone("M-e", title)
            shown = self.messages(front)
            self.assertIn(verdict, shown)
        self.assertIn("Fit jumper JP3 again", shown)  # the flasher's target did not answer
        self.assertEqual(front.quit()[0], 1)

    def test_an_empty_file_field_runs_nothing_and_says_so(self):
        front = self.start80()
        for opener, title in (("F5", "Flashing AVR-File"), ("F6", "Flashing PIC-File"),
                              ("F7", "Flashing MCS-File")):
            front.key(opener)
            front.wait_for(title)
            front.key("M-f")
            front.wait_for("No file chosen: nothing was run")
            front.wait_for(title)
            front.press_until_gone("M-e", title)
        for tool in ("avrdude", "ardpicprog", "hexmuleide"):
            self.assertEqual(front.fake_calls(tool), [], tool)

    def test_typed_names_count_from_home_and_from_the_last_file(self):
        self.write_settings(qftest.make_record(pic_file="/srv/chips/old.hex"))
        front = self.start80()
        front.key("F5")
        front.wait_for("Flashing AVR-File")
        front.key("Tab")
        front.type("~/blink.hex")
        front.key("M-f")
        self.assertEqual(front.wait_calls("avrdude", 1)[0][-1],
                         "flash:w:" + os.path.join(self.home, "blink.hex"))
        front.press_until_gone("M-e", "Flashing AVR-File")
        front.key("F6")
        front.wait_for("Flashing PIC-File")
        front.key("Tab")
        front.burst(*["BSpace"] * len("old.hex"))
        front.type("new.hex")
        front.key("M-f")
        self.assertEqual(front.wait_calls("ardpicprog", 1)[0][-1], "/srv/chips/new.hex")


class HexFileDialogTest(SmallScreenCase):

    def test_a_path_longer_than_255_bytes_is_refused_and_the_dialog_stays(self):
        # A folder whose files have paths of up to 255 bytes for short names, more for long ones.
        deep = self.tmp
        while len(deep) < 200:
            deep = os.path.join(deep, "d" * 30)
        deep = os.path.join(deep, "e" * (249 - len(deep) - 1))
        os.makedirs(deep)
        long_name = "a-name-too-long-for-the-settings.hex"
        open(os.path.join(deep, long_name), "w").close()
        self.write_settings(qftest.make_record(avr_file=os.path.join(deep, "x.hex")))
        front = self.start80()
        front.key("F5")
        front.wait_for("Flashing AVR-File")
        front.file_dialog(long_name)
        front.key("Tab", "Down")  # into the list, onto the file
        front.press("Enter", "The path of that file is longer")
        front.answer("Enter", question="The path of that file is longer")
        self.assertIn("Hex-File", front.screen())  # still choosing
        front.key("Escape")
        front.wait_gone("Hex-File")
        front.press_until_gone("M-e", "Flashing AVR-File")
        self.assertEqual(front.quit()[0], 0)
        self.assertEqual(qftest.read_text_field(self.settings(), qftest.AVR_FILE), os.path.join(deep, "x.hex"))


class DamagedSettingsTest(SmallScreenCase):

    def test_clock_and_port_texts_outside_their_tables_never_reach_a_tool(self):
        hex_file = os.path.join(self.tmp, "a.hex")
        cases = [
            (12, 9, " -B 1 -U lfuse:w:0x00:m"),
            (-2, -3, b"\x01\xff -x \x7f\"'q"),
        ]
        for port, clock, option in cases:
            self.write_settings(qftest.make_record(avr_file=hex_file, port=port, clock=clock,
                                                   clock_option=option))
            front = self.start80()
            front.wait_for("stored ISP clock index %d is out of range" % clock)
            front.wait_for("stored port index %d is out of range" % port)
            front.key("F5")
            front.wait_for("ISP-Clock      :  -B 1")
            front.key("M-f")
            self.assertEqual(front.wait_calls("avrdude", 1)[-1],
                             ["-c", "stk500v2", "-V", "-b", "115200", "-p", "1200", "-P",
                              "/dev/ttyUSB0", "-B", "1", "-U", "flash:w:" + hex_file])
            front.press_until_gone("M-e", "Flashing AVR-File")
            self.assertEqual(front.quit()[0], 0)
            record = self.settings()
            # Both indices back at 0.
            self.assertEqual([qftest.read_number(record, at)
                              for at in (qftest.PORT_INDEX, qftest.CLOCK_INDEX)], [0, 0])
            self.assertEqual(qftest.read_field_bytes(record, qftest.CLOCK_OPTION), b" -B 1")
            os.remove(os.path.join(self.fakes, "avrdude.args"))
            self.close_front(front)


class SettingsFileTest(SmallScreenCase):

    def test_a_fifo_as_settings_file_is_refused(self):
        os.makedirs(os.path.dirname(self.config_file))
        os.mkfifo(self.config_file)
        result = subprocess.run([qftest.BIN], env={"HOME": self.home, "PATH": os.environ["PATH"],
                                                   "TERM": "xterm"},
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout.decode(),
                         '\nUnerwarteter Fehler: Kann Datei "%s" nicht schreiben ...\n\n'
                         % self.config_file)


class EndSignalTest(SmallScreenCase):

    def test_sighup_and_sigterm_save_the_settings_as_alt_x_does(self):
        name = os.path.join(self.tmp, "kept.ihx")
        # (signal, where the program is when it arrives)
        for number, where in ((signal.SIGHUP, "main"), (signal.SIGHUP, "dialog"),
                              (signal.SIGTERM, "dialog")):
            front = self.start80()
            front.key("F7")
            front.wait_for("Flashing MCS-File")
            front.type(name)
            if where == "main":
                front.press_until_gone("M-e", "Flashing MCS-File")
            os.kill(self.program_pid(front), number)
            status, screen = front.exit_status(timeout=20)
            self.assertEqual(status, 0, screen)
            self.assertIn("Thank you for using quillforge", screen)
            self.assertEqual(qftest.read_text_field(self.settings(), qftest.MCS_FILE), name)
            self.close_front(front)
            os.remove(self.config_file)

    def test_sigterm_while_a_tool_runs_stops_it_and_saves(self):
        name = os.path.join(self.tmp, "a.hex")
        self.write_settings(qftest.make_record(avr_file=name))
        front = self.start80()
        self.script("avrdude", "exec sleep 100000\n")
        front.key("F5")
        front.wait_for("Flashing AVR-File")
        front.key("Down")  # a device choice that only the saved settings can tell
        front.key("M-f")
        front.wait_calls("avrdude", 1)
        os.kill(self.program_pid(front), signal.SIGTERM)
        status, screen = front.exit_status(timeout=20)
        self.assertEqual(status, 128 + 15)
        # The device chosen before the run.
        self.assertEqual(qftest.read_number(self.settings(), qftest.AVR_DEVICE), 1)


class KeysTest(SmallScreenCase):

    def test_esc_then_a_function_key_at_once_is_two_keys(self):
        front = self.start80()
        front.burst("Escape", "F5")
        front.wait_for("Flashing AVR-File")
        front.press_until_gone("M-e", "Flashing AVR-File")
        front.key("M-a")
        front.wait_for("AVRDUDE Version")
        front.burst("Escape", "F6")  # the menu closes, then F6 opens its dialog
        front.wait_for("Flashing PIC-File")
        self.assertNotIn("AVRDUDE Version", front.screen())

    def test_messages_show_whole_lines_and_stop_at_the_last(self):
        front = self.start_after_script("seq 1 20\nprintf 'wide%0186dEND-OF-LINE\\n' 7\n",
                                        "wide000", width=WIDTH, height=HEIGHT)
        front.key("Escape")
        for _ in range(3):
            front.key("NPage")
        front.key("Down")
        # The last line stays on the last text row.
        self.assertIn("wide000", front.screen().split("\n")[HEIGHT - 3])
        for _ in range(200):
            if "END-OF-LINE" in front.screen():
                break
            front.key("Right")
        self.assertIn("0007END-OF-LINE", front.screen())

    def test_a_dialog_fits_the_screen_again_after_a_resize(self):
        front = self.start(width=120, height=30)
        front.key("F5")
        front.wait_for("Flashing AVR-File")
        subprocess.run(["tmux", "-L", front.socket, "resize-window", "-t", "main", "-x",
                        str(WIDTH), "-y", str(HEIGHT)], check=True)
        qftest.wait_until(lambda: any("Exit" in l and l.rstrip().endswith("│")
                                      for l in front.screen().split("\n")),
                          "the dialog whole at 80 columns")

    def test_the_messages_window_menu_offers_no_minimize(self):
        front = self.start80()
        row = next(i for i, l in enumerate(front.screen().split("\n")) if "- Messages -" in l)
        front.click(2, row + 1)
        screen = front.wait_for("Move/Size")
        self.assertNotIn("Minimize", screen)
        front.key("Escape")
        front.wait_gone("Move/Size")


if __name__ == "__main__":
    unittest.main()
