"""Starts the simulated Uno (simuno) for Python tests and bench scripts.

The bench prints "PTY <path>" once its serial port is ready; stop() ends it (and it dumps the
target's memories and the Uno's flash into its dump folder when asked to), at the latest when
the with-block ends.

Run as a program, it serves shell scripts: it starts a bench, runs a command with the bench's
port in BENCH_PORT, stops the bench and prints "bench: " and the bench's closing summary:

    bench.py SIMUNO FIRMWARE TARGET [simuno options] -- COMMAND [ARGS...]

FIRMWARE "-" leaves out --fw. The exit status is the command's.
"""

import os
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import time


class Bench:
    def __init__(self, simuno, firmware, target, max_seconds=120, dump=True, start_timeout=10,
                 extra_args=(), keep_log=False):
        """firmware None leaves out --fw (with --boot-loader among extra_args: an Uno that
        holds only its boot loader). keep_log keeps the bench's stderr for summary()."""
        self.dump = tempfile.mkdtemp(prefix="qf-bench-dump-") if dump else None
        command = [simuno] + (["--fw", firmware] if firmware else []) + [
            "--target", target, "--max-seconds", str(max_seconds)] + list(extra_args)
        if self.dump:
            command += ["--dump", self.dump]
        # The simulated time, for waits that a busy host must not shorten.
        self.clock_folder = tempfile.mkdtemp(prefix="qf-bench-clock-")
        self.clock_file = os.path.join(self.clock_folder, "clock")
        command += ["--clock-file", self.clock_file]
        self.log_file = os.path.join(self.clock_folder, "log") if keep_log else None
        log = open(self.log_file, "wb") if keep_log else subprocess.DEVNULL
        try:
            self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=log)
        finally:
            if keep_log:
                log.close()
        try:
            self.port = self._port_line(start_timeout)
        except BaseException:
            self.close()
            raise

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
        """Ends the bench; its exit status."""
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        return self.process.returncode

    def sim_seconds(self):
        """The simulated time since the bench started (the Uno's cycles at 16 MHz)."""
        with open(self.clock_file, "rb") as f:
            return struct.unpack("=Q", f.read(8))[0] / 16e6

    def wait_simulated(self, seconds, wall_timeout=30):
        end = self.sim_seconds() + seconds
        deadline = time.monotonic() + wall_timeout
        while self.sim_seconds() < end:
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise AssertionError("the bench's simulated time stands still")
            time.sleep(0.001)

    def summary(self):
        """The bench's last own line on stderr ("simuno: " taken off), with keep_log; after
        stop() that is its closing summary."""
        with open(self.log_file, encoding="utf-8", errors="replace") as f:
            lines = [line[len("simuno: "):].rstrip("\n") for line in f if line.startswith("simuno: ")]
        return lines[-1] if lines else ""

    def dumped(self, name):
        with open(os.path.join(self.dump, name), "rb") as f:
            return f.read()

    def close(self):
        self.stop()
        self.process.stdout.close()
        if self.dump:
            shutil.rmtree(self.dump, ignore_errors=True)
        shutil.rmtree(self.clock_folder, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def main(argv):
    if "--" not in argv or argv.index("--") < 3 or argv.index("--") == len(argv) - 1:
        sys.exit("usage: bench.py SIMUNO FIRMWARE TARGET [simuno options] -- COMMAND [ARGS...]")
    split = argv.index("--")
    simuno, firmware, target = argv[:3]
    options = argv[3:split]
    max_seconds = 120
    if "--max-seconds" in options:
        at = options.index("--max-seconds")
        max_seconds = options[at + 1]
        del options[at:at + 2]
    with Bench(simuno, None if firmware == "-" else firmware, target, max_seconds=max_seconds,
               dump=False, extra_args=options, keep_log=True) as bench:
        status = subprocess.run(argv[split + 1:], env=dict(os.environ, BENCH_PORT=bench.port)).returncode
        bench.stop()
        print("bench: " + bench.summary(), flush=True)
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
