"""The front end's AVR jobs with the real avrdude, against our firmware on the simulated Uno.

The bench's pseudo-terminal is lent the name /dev/ttyS0 (the front end's port 6) inside the
front end's own mount namespace, as the front end's own end-to-end tests do.
"""

import os
import random
import select
import shutil
import subprocess
import tempfile
import time
import unittest

import qftest

BENCH = os.environ.get("SIMUNO_BIN", "simuno")
FIRMWARE = os.environ.get("STK500V2_ELF", "stk500v2.elf")
PORT_INDEX = 6
PORT_NAME = "/dev/ttyS0"


class Bench:
    """A simuno run with our firmware and an ATmega328P model; stopped (and its memories
    dumped) by stop() or at the latest when the with-block ends."""

    def __init__(self, max_seconds=120):
        self.dump = tempfile.mkdtemp(prefix="stk500v2-dump-")
        self.process = subprocess.Popen(
            [BENCH, "--fw", FIRMWARE, "--target", "m328p", "--max-seconds", str(max_seconds),
             "--dump", self.dump],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.port = self._port_line(timeout=10)

    def _port_line(self, timeout):
        deadline = time.monotonic() + timeout
        pending = b""
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.process.stdout], [], [], 0.1)
            if not ready:
                continue
            chunk = os.read(self.process.stdout.fileno(), 4096)
            if not chunk:
                break
            pending += chunk
            for line in pending.split(b"\n")[:-1]:
                if line.startswith(b"PTY "):
                    return line[4:].decode()
        raise AssertionError("the bench printed no PTY line")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        return self.process.returncode

    def dumped(self, name):
        with open(os.path.join(self.dump, name), "rb") as f:
            return f.read()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
        self.process.stdout.close()
        shutil.rmtree(self.dump, ignore_errors=True)


def field_before(screen, row):
    line = next(l for l in screen.split("\n") if row in l)
    return line.split(row)[0].split()[-1]


class FrontEndWithRealAvrdude(qftest.FrontTestCase):
    fake_names = ()  # the real /usr/bin/avrdude

    def test_fuse_dialog_reads_the_simulated_chip_into_its_fields(self):
        self.write_settings(qftest.make_record(port=PORT_INDEX, fuses=("0", "0", "0", "0")))
        with Bench() as bench:
            front = self.start(lend_port=(bench.port, PORT_NAME))
            front.key("F4")
            front.wait_for("Fuse Settings")
            front.key("M-r")
            front.wait_for("Reading fuse bytes finished successfully", timeout=30)
            screen = front.wait_for("Fuse Settings")
            for value, row in (("62", "h Low"), ("D9", "h High"), ("FF", "h Extended"),
                               ("FF", "h Lock")):
                self.assertEqual(field_before(screen, row), value, screen)
            front.key("M-e")
            self.assertEqual(front.quit()[0], 0)
            self.assertEqual(bench.stop(), 0)
        record = self.settings()
        self.assertEqual([qftest.read_text_field(record, at) for at in (12, 15, 18, 21)],
                         ["62", "D9", "FF", "FF"])

    def test_flash_dialog_writes_a_hex_file_into_the_simulated_chip(self):
        data = bytes(random.Random(7).randrange(256) for _ in range(600))
        hexfile = os.path.join(self.tmp, "blink.hex")
        with open(hexfile, "w") as f:
            for at in range(0, len(data), 16):
                rec = bytes([min(16, len(data) - at), at >> 8, at & 0xFF, 0]) + data[at:at + 16]
                f.write(":" + rec.hex().upper() + "%02X\n" % (-sum(rec) & 0xFF))
            f.write(":00000001FF\n")
        # Device 31 is the ATmega328P, clock 1 is " -B 5".
        self.write_settings(qftest.make_record(avr_device=31, port=PORT_INDEX, clock=1,
                                               avr_file=hexfile))
        with Bench() as bench:
            front = self.start(lend_port=(bench.port, PORT_NAME))
            front.key("F5")
            front.wait_for("Flashing AVR-File")
            front.key("M-f")
            front.wait_for("600 bytes of flash written", timeout=60)
            front.wait_for("Flashing AVR-File")
            front.key("M-e")
            front.wait_gone("Flashing AVR-File")
            self.assertEqual(front.quit()[0], 0)
            self.assertEqual(bench.stop(), 0)
            flash = bench.dumped("flash.bin")
        self.assertEqual(flash[:600], data)
        self.assertEqual(flash[600:], b"\xff" * (32768 - 600))


if __name__ == "__main__":
    unittest.main()
