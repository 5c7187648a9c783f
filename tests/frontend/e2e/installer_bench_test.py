"""The firmware installer from the Firmwares menu, on a simulated Uno running its boot loader.

The real avrdude writes our image through the boot loader (JP3 removed). The bench then starts
again from the Uno's flash it dumped, with JP3 fitted as in daily use (the user refits it, and
the Uno comes up as after a power cycle), and the front end programs a target through the
firmware it installed. The time from the installer's Yes to the installed firmware answering
goes to stderr.
"""

import os
import random
import shutil
import sys
import time
import unittest

import intel_hex
import qftest
from benchfront import M328P, BenchFrontCase

HEXMULEN_BIN = qftest.required_env("HEXMULEN_BIN")
PROGRAM_SIZE = 600

# A question only the installed firmware answers: STK500v2's sign-on frame, and "who is on
# the shield" for the MCS51 firmware.
STK_SIGN_ON = bytes([0x1B, 0x01, 0x00, 0x01, 0x0E, 0x01, 0x14])
STK_SIGNED_ON = bytes([0x0E, 0x01, 0x00])  # token, CMD_SIGN_ON, STATUS_CMD_OK

# menu hot key, target, question, answer, F-key, dialog, line of a good write
FIRMWARES = {
    "avr": ("a", "m328p", STK_SIGN_ON, STK_SIGNED_ON,
            "F5", "Flashing AVR-File", "%d bytes of flash written" % PROGRAM_SIZE),
    "mcs": ("m", "at89s52", b"8", b"52", "F7", "Flashing MCS-File", "hexmule done, thank you"),
}


def holders(device, name):
    """Pids of the processes called name that hold device open (in any mount namespace)."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/comm" % pid) as f:
                if f.read().strip() != name:
                    continue
            for fd in os.listdir("/proc/%s/fd" % pid):
                if os.stat("/proc/%s/fd/%s" % (pid, fd)).st_rdev == device:
                    found.append(int(pid))
                    break
        except OSError:
            pass  # gone meanwhile
    return found


class Listener:
    """A second holder of the bench's port, opened while avrdude holds it. Such an open
    restarts nothing, and while it is held no later open is a first one either, so the test
    can watch the boot loader hand over to what avrdude wrote, as the Uno does it."""

    def __init__(self, the_bench, front, timeout=60):
        device = os.stat(the_bench.port).st_rdev
        deadline = time.monotonic() + timeout
        while not holders(device, "avrdude"):
            if time.monotonic() > deadline or "avrdude done" in front.screen():
                raise AssertionError("avrdude never held the port; screen:\n" + front.screen())
            time.sleep(0.005)
        # The bench takes opens once per simulated millisecond and merges two that come in one
        # step: let it count avrdude's before this one.
        the_bench.wait_simulated(0.005)
        self.fd = os.open(the_bench.port, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)

    def ask(self, question, answer, the_bench, within=3.0, every=0.05):
        """Asks again and again (times in simulated seconds) until the answer comes: the boot
        loader runs on for a moment after avrdude leaves it, as on the Uno, and takes what
        reaches it meanwhile."""
        received = b""
        end = the_bench.sim_seconds() + within
        next_question = 0.0
        while the_bench.sim_seconds() < end:
            if the_bench.sim_seconds() >= next_question:
                os.write(self.fd, question)
                next_question = the_bench.sim_seconds() + every
            try:
                received += os.read(self.fd, 256)
            except BlockingIOError:
                time.sleep(0.002)
            if answer in received:
                return
        raise AssertionError("the installed firmware never answered %r; it sent %r"
                             % (question, received))

    def close(self):
        os.close(self.fd)


class InstallerOnTheBootLoader(BenchFrontCase):
    tool_dirs = (os.path.dirname(HEXMULEN_BIN),)  # hexmuleide is built beside hexmulen

    def install_then_program(self, kind):
        hot_key, target, question, answer, f_key, dialog, done = FIRMWARES[kind]
        data = bytes(random.Random(14).randrange(256) for _ in range(PROGRAM_SIZE))
        program = os.path.join(self.tmp, "program.hex")
        intel_hex.write_hex(program, data)
        kept_flash = os.path.join(self.tmp, "uno-flash.hex")

        with self.bench(None, target, extra_args=["--boot-loader"]) as uno:
            # Clock 1 is " -B 5".
            front = self.start_front(uno, avr_device=M328P, clock=1, avr_file=program,
                                     mcs_file=program)
            front.open_firmwares_menu()
            front.press(hot_key, "Remove Jumper JP3 to")
            yes = time.monotonic()
            front.key("Enter")
            listener = Listener(uno, front)
            try:
                screen = front.wait_for("avrdude done", timeout=60)
                self.assertIn("bytes of flash written", screen)
                listener.ask(question, answer, uno)
                print("\n%s: %.2f s from the installer's Yes to the firmware answering"
                      % (kind, time.monotonic() - yes), file=sys.stderr)
            finally:
                listener.close()
            self.finish(front, uno)
            shutil.copy(os.path.join(uno.dump, "uno-flash.hex"), kept_flash)

        with self.bench(kept_flash, target) as uno:
            front = self.start_front(uno, write_settings=False)
            front.press(f_key, dialog)
            front.press("M-f", done, timeout=60)
            self.leave(front, dialog)
            self.finish(front, uno)
            flash = uno.dumped("flash.bin")
        self.assertEqual(flash[:PROGRAM_SIZE], data)
        self.assertEqual(flash[PROGRAM_SIZE:], b"\xff" * (len(flash) - PROGRAM_SIZE))

    def test_avr_flasher_installed_then_f5_programs_an_atmega328p(self):
        self.install_then_program("avr")

    def test_mcs_flasher_installed_then_f7_programs_an_at89s52(self):
        self.install_then_program("mcs")


if __name__ == "__main__":
    unittest.main()
