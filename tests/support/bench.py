"""Starts the simulated Uno (simuno) for Python tests and bench scripts.

The bench prints "PTY <path>" once its serial port is ready; stop() ends it (and it dumps the
target's memories into its dump folder when asked to), at the latest when the with-block ends.
"""

import os
import select
import shutil
import subprocess
import tempfile
import time


class Bench:
    def __init__(self, simuno, firmware, target, max_seconds=120, dump=True, start_timeout=10,
                 extra_args=()):
        """firmware None leaves out --fw (with --boot-loader among extra_args: an Uno that
        holds only its boot loader)."""
        self.dump = tempfile.mkdtemp(prefix="qf-bench-dump-") if dump else None
        command = [simuno] + (["--fw", firmware] if firmware else []) + [
            "--target", target, "--max-seconds", str(max_seconds)] + list(extra_args)
        if self.dump:
            command += ["--dump", self.dump]
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL)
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

    def dumped(self, name):
        with open(os.path.join(self.dump, name), "rb") as f:
            return f.read()

    def close(self):
        self.stop()
        self.process.stdout.close()
        if self.dump:
            shutil.rmtree(self.dump, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
