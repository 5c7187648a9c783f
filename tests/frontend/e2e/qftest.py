"""Drives the real quillforge binary in tmux, with its own HOME and fake tools on PATH."""

import fcntl
import os
import pwd
import shutil
import struct
import subprocess
import tempfile
import termios
import time
import unittest


def required_env(name):
    """A binary under test, named by the build; never one found on PATH."""
    value = os.environ.get(name)
    if not value:
        raise RuntimeError("%s is not set: run these tests through ctest, or set it to the "
                           "binary under test" % name)
    return value


BIN = required_env("QUILLFORGE_BIN")
HERE = os.path.dirname(os.path.abspath(__file__))
FAKE_TOOL = os.path.join(os.path.dirname(HERE), "fakes", "fake_tool")
EXIT_MARK = "__QF_EXITED rc="
# The toolkit tells a lone Esc from the start of an Alt key by a time-out (100 ms) that starts
# when it reads the Esc; a key it reads within that time makes an Alt key of the two.
ESC_TIME_OUT = 0.3
KEY_PACE = 0.05


class Front:
    """One quillforge run in a tmux server of its own (so tests can run in parallel)."""

    def __init__(self, home, fakes=None, env=None, width=120, height=30, fake_names=(),
                 user=None, lend_port=None, extra_path=()):
        self.home = home
        self.fakes = fakes
        self.socket = "qf-%d-%d" % (os.getpid(), int(time.monotonic() * 1e6))
        path = os.environ.get("PATH", "/usr/bin:/bin")
        if fakes:
            os.makedirs(fakes, exist_ok=True)
            for name in fake_names:
                link = os.path.join(fakes, name)
                if not os.path.exists(link):
                    os.symlink(FAKE_TOOL, link)
            path = fakes + ":" + path
        for directory in extra_path:
            path = directory + ":" + path
        full_env = {"HOME": home, "PATH": path, "TERM": "xterm-256color", "LANG": "C.UTF-8"}
        if fakes:
            full_env["QF_FAKE_DIR"] = fakes
        full_env.update(env or {})
        assignments = " ".join("%s=%s" % (k, shell_quote(v)) for k, v in full_env.items())
        prefix = ""
        if user is not None:
            prefix = "setpriv --reuid=%d --regid=%d --clear-groups " % (user.pw_uid, user.pw_gid)
        program = shell_quote(BIN)
        if lend_port:
            # lend_port = (device, fixed path): the front end's port table holds fixed paths, so
            # a test device is bound over one of them in a mount namespace of this run's own;
            # the machine's own device stays as it is.
            device, target = lend_port
            script = "mount --bind %s %s && exec \"$@\"" % (shell_quote(device), shell_quote(target))
            program = "unshare --mount --propagation private sh -c %s lend-port %s" % (
                shell_quote(script), program)
        command = "env -i %s %s%s; echo %s$?; sleep 3600" % (
            assignments, prefix, program, EXIT_MARK)
        subprocess.run(["tmux", "-L", self.socket, "new-session", "-d", "-x", str(width),
                        "-y", str(height), "-s", "main", command], check=True)
        tty = subprocess.run(["tmux", "-L", self.socket, "display-message", "-p", "-t", "main",
                              "#{pane_tty}"], capture_output=True, text=True, check=True)
        # Read by nobody here: only asked how much input the program has not read yet.
        self.tty = os.open(tty.stdout.strip(), os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)

    def screen(self):
        out = subprocess.run(["tmux", "-L", self.socket, "capture-pane", "-p", "-t", "main"],
                             capture_output=True, text=True, check=True)
        return out.stdout

    def wait_for(self, text, timeout=10.0):
        deadline = time.monotonic() + timeout
        while True:
            screen = self.screen()
            if text in screen:
                return screen
            if time.monotonic() > deadline:
                raise AssertionError("timed out waiting for %r; screen:\n%s" % (text, screen))
            time.sleep(0.03)

    def wait_gone(self, text, timeout=10.0):
        deadline = time.monotonic() + timeout
        while True:
            screen = self.screen()
            if text not in screen:
                return screen
            if time.monotonic() > deadline:
                raise AssertionError("timed out waiting for %r to go; screen:\n%s" % (text, screen))
            time.sleep(0.03)

    BUSY = "keys typed now are dropped"

    def wait_idle(self, timeout=30.0):
        """Waits until no tool runs. Keys typed during a run are dropped, and the tool's lines
        show while it runs, so only the status line's busy text tells that a run is over; call
        this once the run is known to have begun (its output or its recorded call seen)."""
        return self.wait_gone(self.BUSY, timeout)

    def press_until_gone(self, key, text):
        """Once any run has ended, presses key and waits for text to leave the screen."""
        self.wait_idle()
        self.key(key)
        return self.wait_gone(text)

    def press(self, key, text, timeout=10.0):
        """Presses key and waits for what it brings up (a dialog, a question, a line); the
        screen with it."""
        self.key(key)
        return self.wait_for(text, timeout)

    def verdict(self, key, verdict, timeout=10.0):
        """Presses a job's button and waits for the verdict line the job ends with, then for
        the end of the run; the screen with the verdict."""
        screen = self.press(key, verdict, timeout)
        self.wait_idle(max(timeout, 30.0))
        return screen

    def question(self, key, text, answer, back_to, gone=None):
        """Presses key, waits for the question showing text, answers it with the key answer
        and waits until it (its title gone, if given) has left the screen and back_to shows;
        the screen with the question."""
        screen = self.press(key, text)
        self.answer(answer, question=gone or text)
        self.wait_for(back_to)
        return screen

    OVERWRITE = "already exists. Do you want"

    def overwrite_question(self, key="M-r"):
        """Presses a read button over a file that exists; the screen with the question."""
        return self.press(key, self.OVERWRITE)

    def answer(self, *keys, question=OVERWRITE, timeout=10.0):
        """Answers a question with keys and waits for it to go."""
        self.key(*keys)
        return self.wait_gone(question, timeout)

    FILE_DIALOG = "Hex-File"

    def file_dialog(self, shows=FILE_DIALOG):
        """Opens a flash dialog's file dialog and waits until it shows shows (its title, a
        file in its listing); the screen."""
        return self.press("M-s", shows)

    def cursor(self):
        """(column, row, shown) of the terminal's cursor: the toolkit shows it on a focused
        radio button or input line and hides it on a push button."""
        out = subprocess.run(["tmux", "-L", self.socket, "display", "-p", "-t", "main",
                              "#{cursor_x} #{cursor_y} #{cursor_flag}"],
                             check=True, capture_output=True, text=True).stdout.split()
        return int(out[0]), int(out[1]), out[2] == "1"

    def choose_radio(self, label, timeout=20.0):
        """Moves the focus from a dialog's OK button onto the radio button named label, one
        key at a time, each once the cursor shows the last one was acted on. A dialog takes a
        moment after it is drawn before its keys work; this waits for that, where counting
        keys would go astray."""
        deadline = time.monotonic() + timeout
        while True:
            column, row, shown = self.cursor()
            if shown and label in self.screen().split("\n")[row]:
                return
            if time.monotonic() > deadline:
                raise AssertionError("no focus on %r; screen:\n%s" % (label, self.screen()))
            self.key("Down" if shown else "BTab")
            moved = time.monotonic() + 1.0
            while self.cursor() == (column, row, shown) and time.monotonic() < moved:
                time.sleep(0.02)

    def unread_input(self):
        buf = fcntl.ioctl(self.tty, termios.FIONREAD, struct.pack("i", 0))
        return struct.unpack("i", buf)[0]

    def wait_read(self, what, timeout=10.0):
        """Waits until the program has read all input sent so far."""
        deadline = time.monotonic() + timeout
        while self.unread_input() > 0:
            if time.monotonic() > deadline:
                raise AssertionError("the program did not read %r; screen:\n%s"
                                     % (what, self.screen()))
            time.sleep(0.01)

    def key(self, *keys):
        """Sends keys one at a time, each once the program has read the one before: the toolkit
        would take a burst of escape sequences apart wrongly. What a key does on the screen is
        for the test to wait for."""
        for k in keys:
            subprocess.run(["tmux", "-L", self.socket, "send-keys", "-t", "main", k], check=True)
            self.wait_read(k)
            # Read is not yet handled. Keys read together are handled one after the other in
            # one pass, even past a key that ends a dialog: the keys after it still go to the
            # ending dialog (the frame's keys are dropped there), and a mouse report is handled
            # as soon as it is read, before keys read ahead of it. A typist's pace leaves each
            # key a pass of its own.
            time.sleep(KEY_PACE)
            if k == "Escape":
                time.sleep(ESC_TIME_OUT)

    def click(self, column, row):
        """A left click at a 1-based screen cell, as a terminal with SGR mouse reports sends it;
        press and release apart, as keys are sent."""
        for end in ("M", "m"):
            data = "\x1b[<0;%d;%d%s" % (column, row, end)
            subprocess.run(["tmux", "-L", self.socket, "send-keys", "-t", "main", "-H"]
                           + ["%02x" % ord(c) for c in data], check=True)
            self.wait_read("click")
            time.sleep(KEY_PACE)

    def burst(self, *keys):
        """Sends keys in one write, as a paste or a fast typist would, and waits until the
        program has read them."""
        subprocess.run(["tmux", "-L", self.socket, "send-keys", "-t", "main"] + list(keys),
                       check=True)
        self.wait_read(keys)

    def pane_flags(self, *names):
        """tmux's view of the terminal modes the program set, e.g. mouse_sgr_flag."""
        out = subprocess.run(["tmux", "-L", self.socket, "display", "-p", "-t", "main",
                              " ".join("#{%s}" % n for n in names)],
                             check=True, capture_output=True, text=True).stdout.split()
        return dict(zip(names, out))

    def open_firmwares_menu(self):
        """Opens the Firmwares menu one visible step at a time ("File" and "Firmwares" share
        the hot key F): Alt+O opens the Port menu, Right moves to the next one."""
        self.key("M-o")
        self.wait_for("Port Setting")
        self.key("Right")
        return self.wait_for("AVR Flasher (STK500v2)")

    def type(self, text):
        subprocess.run(["tmux", "-L", self.socket, "send-keys", "-t", "main", "-l", text],
                       check=True)
        self.wait_read(text)

    def exit_status(self, timeout=10.0):
        screen = self.wait_for(EXIT_MARK, timeout)
        tail = screen.split(EXIT_MARK, 1)[1]
        return int(tail.split()[0]), screen

    def quit(self):
        """Alt+X once no tool runs (keys typed during a run are dropped); the exit status and
        the last screen."""
        self.wait_idle()
        self.key("M-x")
        return self.exit_status()

    def close(self):
        os.close(self.tty)
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)

    # Fake tools
    def set_fake(self, name, out=None, err=None, status=None):
        for suffix, value in (("out", out), ("err", err), ("status", status)):
            path = os.path.join(self.fakes, "%s.%s" % (name, suffix))
            if value is None:
                if os.path.exists(path):
                    os.remove(path)
            else:
                with open(path, "w") as f:
                    f.write(str(value))

    def wait_calls(self, name, count, timeout=10.0):
        """Waits until the fake tool has been called count times; all its calls so far. The
        header lines of a job show before its tool runs: they are no sign that it ran."""
        wait_until(lambda: len(self.fake_calls(name)) >= count,
                   "%d calls of %s" % (count, name), timeout)
        return self.fake_calls(name)

    def fake_calls(self, name):
        """The argument lists of every call of a fake tool so far."""
        path = os.path.join(self.fakes, name + ".args")
        if not os.path.exists(path):
            return []
        calls, current = [], []
        # Names are bytes: one that is not UTF-8 comes back as os.fsdecode() would give it.
        with open(path, encoding="utf-8", errors="surrogateescape") as f:
            for line in f.read().split("\n")[:-1]:
                if line == "--end--":
                    calls.append(current)
                    current = []
                else:
                    current.append(line)
        return calls


def wait_until(condition, what, timeout=10.0):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.02)


def shell_quote(s):
    return "'" + s.replace("'", "'\\''") + "'"


class FrontTestCase(unittest.TestCase):
    """Gives each test a fresh HOME with ~/.config and a folder for fake tools."""

    fake_names = ("avrdude", "ardpicprog", "hexmuleide")

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="qf-e2e-")
        os.chmod(self.tmp, 0o755)
        self.home = os.path.join(self.tmp, "home")
        os.makedirs(os.path.join(self.home, ".config"))
        self.fakes = os.path.join(self.tmp, "fakes")
        self.fronts = []

    def tearDown(self):
        for f in self.fronts:
            f.close()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def start(self, **kwargs):
        kwargs.setdefault("fake_names", self.fake_names)
        front = Front(self.home, self.fakes, **kwargs)
        self.fronts.append(front)
        front.wait_for("Alt+X Exit")
        return front

    def close_front(self, front):
        """Ends a front end before the test does, for a fresh one in the next case."""
        front.close()
        self.fronts.remove(front)

    def start_after_script(self, body, shows, **kwargs):
        """Starts the front end with a shell script of body as its first run and waits until
        shows is on the screen and the script has ended: its lines show while it runs, and
        keys typed before its end are dropped."""
        script = os.path.join(self.tmp, "lines")
        pid_file = os.path.join(self.tmp, "pid")
        with open(script, "w") as f:
            f.write("#!/bin/sh\necho $$ > " + pid_file + "\n" + body)
        os.chmod(script, 0o755)
        front = self.start(env={"QUILLFORGE_TEST_RUN": script}, **kwargs)
        front.wait_for(shows)
        with open(pid_file) as f:
            pid = f.read().strip()
        wait_until(lambda: not os.path.exists("/proc/" + pid), "the script's end")
        return front

    @property
    def config_file(self):
        return os.path.join(self.home, ".config", "quillforge", "quillforge.conf")

    def write_settings(self, record):
        os.makedirs(os.path.dirname(self.config_file), exist_ok=True)
        with open(self.config_file, "wb") as f:
            f.write(record)

    def settings(self):
        with open(self.config_file, "rb") as f:
            return f.read()


def unprivileged_user():
    """A user that file permissions apply to, when the tests run as root."""
    if os.geteuid() != 0:
        return None
    return pwd.getpwnam("nobody")


# Where each field of the settings record starts, typed here apart from the product's own
# layout (frontend/core/config_record.cpp) so a change there shows up as a failing test. Texts
# are a length byte and their bytes; the others are 32-bit little-endian numbers.
FUSE_DEVICE = 4
FUSE_MASK = 8
LOW_FUSE, HIGH_FUSE, EXT_FUSE, LOCK_BITS = 12, 15, 18, 21
FUSE_TEXTS = (LOW_FUSE, HIGH_FUSE, EXT_FUSE, LOCK_BITS)
AVR_DEVICE = 28
AVR_FILE = 32
PIC_DEVICE = 292
PIC_FILE = 296
RESERVED = 552
CLOCK_OPTION = 808
PORT_INDEX = 1064
CLOCK_INDEX = 1068
MCS_FILE = 1072
RECORD_SIZE = 1328
TEXT_BYTES = 255  # a file name or the clock option
FUSE_TEXT_BYTES = 2


def make_record(fuse_device=31, fuse_mask=3, fuses=("0", "0", "0", "0"), avr_device=0,
                avr_file="", pic_device=23, pic_file="", reserved=b"", port=0, clock=0,
                clock_option=None, mcs_file=""):
    """A settings record laid out field by field, as the front end stores it."""
    rec = bytearray(RECORD_SIZE)

    def u32(at, value):
        rec[at:at + 4] = (value & 0xFFFFFFFF).to_bytes(4, "little")

    def text(at, value, capacity):
        data = (value if isinstance(value, bytes) else value.encode())[:capacity]
        rec[at] = len(data)
        rec[at + 1:at + 1 + len(data)] = data

    u32(FUSE_DEVICE, fuse_device)
    u32(FUSE_MASK, fuse_mask)
    for at, value in zip(FUSE_TEXTS, fuses):
        text(at, value, FUSE_TEXT_BYTES)
    u32(AVR_DEVICE, avr_device)
    text(AVR_FILE, avr_file, TEXT_BYTES)
    u32(PIC_DEVICE, pic_device)
    text(PIC_FILE, pic_file, TEXT_BYTES)
    rec[RESERVED:RESERVED + len(reserved)] = reserved
    if clock_option is None:
        clock_option = [" -B 1", " -B 5", " -B 10", " -B 20"][clock] if 0 <= clock < 4 else ""
    text(CLOCK_OPTION, clock_option, TEXT_BYTES)
    u32(PORT_INDEX, port)
    u32(CLOCK_INDEX, clock)
    text(MCS_FILE, mcs_file, TEXT_BYTES)
    return bytes(rec)


def read_number(record, at):
    """A stored index or mask: a signed 32-bit little-endian number."""
    return int.from_bytes(record[at:at + 4], "little", signed=True)


def read_text_field(record, at):
    return record[at + 1:at + 1 + record[at]].decode()


def read_field_bytes(record, at):
    return record[at + 1:at + 1 + record[at]]


def fuse_value(screen, row):
    """The value the fuse dialog shows in the row labelled row ("h Low", "h Lock", ...)."""
    line = next(l for l in screen.split("\n") if row in l)
    return line.split(row)[0].split()[-1]
