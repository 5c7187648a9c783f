#!/usr/bin/env python3
"""Time from launching quillforge in tmux to the first full paint (status line drawn).

Usage: startup_paint.py [path/to/quillforge] [runs]   (default build/frontend/quillforge, 20)
Prints the median and the spread; asserts nothing.
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

binary = sys.argv[1] if len(sys.argv) > 1 else "build/frontend/quillforge"
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 20
binary = os.path.abspath(binary)
times = []
for run in range(runs):
    home = tempfile.mkdtemp(prefix="qf-bench-")
    os.makedirs(os.path.join(home, ".config"))
    socket = "qf-bench-%d-%d" % (os.getpid(), run)
    start = time.monotonic()
    subprocess.run(["tmux", "-L", socket, "new-session", "-d", "-x", "120", "-y", "30",
                    "env HOME=%s TERM=xterm-256color %s" % (home, binary)], check=True)
    while True:
        screen = subprocess.run(["tmux", "-L", socket, "capture-pane", "-p"],
                                capture_output=True, text=True).stdout
        if "Alt+X Exit" in screen and "- Messages -" in screen:
            break
        if time.monotonic() - start > 10:
            raise SystemExit("no paint within 10 s")
        time.sleep(0.005)
    times.append(time.monotonic() - start)
    subprocess.run(["tmux", "-L", socket, "kill-server"], capture_output=True)
    shutil.rmtree(home, ignore_errors=True)
times.sort()
print("first full paint over %d runs: median %.0f ms, min %.0f ms, max %.0f ms" % (
    runs, statistics.median(times) * 1000, times[0] * 1000, times[-1] * 1000))
