#!/usr/bin/env python3
"""Time from launching quillforge in tmux to its first full paint, against the terminal's floor.

The floor is the time the same tmux needs to show the output of a program that only prints a
line: whatever quillforge takes beyond it is its own start-up. Both are polled the same way
(capture-pane every 5 ms) and taken in turns, so a loaded machine weighs on both alike.

Usage: startup_paint.py [--runs N] [--term TERM ...] [path/to/quillforge]
       (defaults: 20 runs, TERM=xterm-256color, build/frontend/quillforge)
Prints medians and spreads; asserts nothing.
"""

import argparse
import itertools
import os
import shutil
import statistics
import subprocess
import tempfile
import time

POLL = 0.005
FLOOR_TEXT = "floor-mark"
SERVER_NUMBERS = itertools.count()


def shell_quote(s):
    return "'" + s.replace("'", "'\\''") + "'"


def time_to_screen(command, shown):
    """Seconds from starting command in a new tmux server until shown(screen) holds."""
    # A server of its own each time: a new one on a name just killed may find it still going.
    socket = "qf-bench-%d-%d" % (os.getpid(), next(SERVER_NUMBERS))
    start = time.monotonic()
    subprocess.run(["tmux", "-L", socket, "new-session", "-d", "-x", "120", "-y", "30", command],
                   check=True)
    try:
        while True:
            screen = subprocess.run(["tmux", "-L", socket, "capture-pane", "-p"],
                                    capture_output=True, text=True).stdout
            if shown(screen):
                return time.monotonic() - start
            if time.monotonic() - start > 10:
                raise SystemExit("nothing shown within 10 s:\n" + screen)
            time.sleep(POLL)
    finally:
        subprocess.run(["tmux", "-L", socket, "kill-server"], capture_output=True)


def floor_run(term):
    command = "env TERM=%s printf '%%s\\n' %s; sleep 10" % (term, FLOOR_TEXT)
    return time_to_screen(command, lambda screen: FLOOR_TEXT in screen)


def program_run(term, binary):
    home = tempfile.mkdtemp(prefix="qf-bench-")
    try:
        os.makedirs(os.path.join(home, ".config"))
        command = "env -i HOME=%s TERM=%s LANG=C.UTF-8 PATH=/usr/bin:/bin %s" % (
            shell_quote(home), term, shell_quote(binary))
        return time_to_screen(command,
                              lambda screen: "Alt+X Exit" in screen and "- Messages -" in screen)
    finally:
        shutil.rmtree(home, ignore_errors=True)


def spread(times):
    ms = sorted(t * 1000 for t in times)
    return "median %4.0f ms (min %3.0f, max %3.0f)" % (statistics.median(ms), ms[0], ms[-1])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("binary", nargs="?", default="build/frontend/quillforge")
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--term", action="append", help="TERM value (repeatable)")
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    for term in args.term or ["xterm-256color"]:
        floors, programs = [], []
        for _ in range(args.runs):
            floors.append(floor_run(term))
            programs.append(program_run(term, binary))
        gap = statistics.median(programs) - statistics.median(floors)
        print("TERM=%s, %d runs each" % (term, args.runs))
        print("  terminal floor      %s" % spread(floors))
        print("  quillforge painted  %s" % spread(programs))
        print("  beyond the floor    %4.0f ms (difference of the medians)" % (gap * 1000))


if __name__ == "__main__":
    main()
