"""The real front end on the simulated Uno: a bench a test, whose pseudo-terminal the front end
reaches as /dev/ttyS0 (its port 6), bound over that name in a mount namespace of the front
end's own; the real tools on PATH, or the folders a test names before it.
"""

import os
import subprocess

import bench
import qftest

PORT_INDEX = 6
PORT_NAME = "/dev/ttyS0"
# A whole-chip run of a tool on the bench, on a busy machine.
TOOL_TIMEOUT = 240
# The front end's list indices of the parts the benches model.
M328P, T85 = 31, 66
PIC16F84, PIC16F628A, PIC_AUTO_DETECT = 5, 11, 23


def every_family():
    """What tests of all three families take from the build: the STK500v2, PIC and MCS-51
    firmwares, then quillpic's and hexmulen's folders."""
    return (qftest.required_env("STK500V2_ELF"), qftest.required_env("PIC16F_ELF"),
            qftest.required_env("MCS51_ELF"), qftest.required_env("QUILLPIC_DIR"),
            os.path.dirname(qftest.required_env("HEXMULEN_BIN")))


def run(*command):
    """Runs a tool against the bench behind the front end's back; its output."""
    result = subprocess.run(list(command), capture_output=True, text=True, timeout=TOOL_TIMEOUT)
    if result.returncode != 0:
        raise AssertionError("%s failed:\n%s%s" % (command[0], result.stdout, result.stderr))
    return result.stdout + result.stderr


def avrdude(port, *operations):
    """The real avrdude on an m328p through the STK500v2 firmware at the bench's port."""
    return run(qftest.required_env("AVRDUDE_BIN"), "-c", "stk500v2", "-b", "115200", "-p",
               "m328p", "-P", port, "-B", "1", *operations)


class BenchFrontCase(qftest.FrontTestCase):
    """tool_dirs go first on PATH; front_size is the terminal's (width, height)."""

    fake_names = ()  # the real tools
    tool_dirs = ()
    front_size = (120, 30)

    def bench(self, firmware, target, **kwargs):
        """A bench with firmware (None: see bench.Bench) and a model of target, for a
        with-block."""
        return bench.Bench(qftest.required_env("SIMUNO_BIN"), firmware, target, **kwargs)

    def start_front(self, uno, write_settings=True, **fields):
        """Starts the front end on the bench uno; first a settings record of fields (as
        make_record takes them) with the bench's port chosen, unless told to keep the one
        there."""
        if write_settings:
            self.write_settings(qftest.make_record(port=PORT_INDEX, **fields))
        width, height = self.front_size
        return self.start(extra_path=self.tool_dirs, lend_port=(uno.port, PORT_NAME),
                          width=width, height=height)

    def finish(self, front, uno, status=0):
        """Quits the front end (its exit status checked unless status is None) and stops the
        bench, which must end cleanly: its dumps are then complete."""
        quit_status = front.quit()[0]
        if status is not None:
            self.assertEqual(quit_status, status)
        self.assertEqual(uno.stop(), 0)

    def leave(self, front, title):
        """Exit out of the dialog with title, once its job has ended; the screen after it."""
        front.wait_for(title)
        return front.press_until_gone("M-e", title)
