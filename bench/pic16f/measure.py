#!/usr/bin/env python3
"""Figures for the PIC path (measured, never asserted): a whole PIC16F628A and PIC16F877A
(every program word, user IDs, configuration, every EEPROM byte) written and read back with
the front end's own F6 command lines (and a --verify between them),

    ardpicprog --erase --burn --speed 19200 -p PORT -i FILE
    ardpicprog --speed 19200 -p PORT -o FILE

timed in the bench's simulated time and in wall time, each on a bench of its own; the file
read back and the model's memories compared with the image, the model's refusal log checked.

Usage: bench/pic16f/measure.py [build dir] [--firmware ELF] [--tool ARDPICPROG] [--runs N]
                               [--chip NAME] [--phases]

--phases splits the write: the simulated time at each of the tool's progress lines, and the
programmer's answers as the tool read them (strace's stamps; the bench keeps within 0.02 % of
wall time), so the end-of-data read-back of program memory shows as the gap between the answer
to the last packet and the answer to the zero-length packet.
"""

import argparse
import os
import random
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SOURCE, "tests", "support"))
from bench import Bench  # noqa: E402

# name: program words, EEPROM bytes, last configuration word, the floor and how it is made
CHIPS = {
    "pic16f628a": (2048, 128, 0x2007),
    "pic16f877a": (8192, 256, 0x2007),
}


def whole_image(program_words, data_bytes, last_config, seed):
    rng = random.Random(seed)
    words = {a: rng.randrange(0x4000) for a in range(program_words)}
    words.update({a: rng.randrange(0x80) for a in range(0x2000, 0x2004)})
    for a in range(0x2007, last_config + 1):
        words[a] = 0x3F72 if a == 0x2007 else 0x3FFF  # no code protection
    words.update({0x2100 + n: rng.randrange(0x100) for n in range(data_bytes)})
    return words


def to_hex(words):
    lines = []
    addresses = sorted(words)
    i = 0
    while i < len(addresses):
        start = addresses[i]
        run = [start]
        while i + len(run) < len(addresses) and addresses[i + len(run)] == start + len(run) and len(run) < 8:
            run.append(addresses[i + len(run)])
        data = []
        for a in run:
            data += [words[a] & 0xFF, words[a] >> 8]
        record = [len(data), (start * 2 >> 8) & 0xFF, start * 2 & 0xFF, 0] + data
        lines.append(":" + "".join("%02X" % b for b in record) + "%02X" % (-sum(record) & 0xFF))
        i += len(run)
    return "\n".join(lines) + "\n:00000001FF\n"


def from_hex(text):
    words, base = {}, 0
    for line in text.split():
        data = bytes.fromhex(line[1:])
        count, offset, kind = data[0], data[1] << 8 | data[2], data[3]
        if kind == 4:
            base = (data[4] << 8 | data[5]) << 16
        elif kind == 0:
            for i in range(0, count, 2):
                words[(base + offset + i) // 2] = data[4 + i] | data[5 + i] << 8
    return words


def as_read(image):
    """What a read of the chip gives: the image, 2004/2005 erased, no ID word."""
    read = dict(image)
    read[0x2004] = read[0x2005] = 0x3FFF
    return read


def timed(bench, command):
    sim, wall = bench.sim_seconds(), time.monotonic()
    result = subprocess.run(command, capture_output=True, text=True, timeout=300)
    return result, bench.sim_seconds() - sim, time.monotonic() - wall


def timed_phases(bench, command, trace):
    """The run, its simulated time, and (seconds from the start, line) for each output line."""
    command = ["strace", "-f", "-ttt", "-e", "trace=read", "-e", "signal=none", "-xx", "-s", "256",
               "-o", trace] + command
    start, wall = bench.sim_seconds(), time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    stamps = [(bench.sim_seconds() - start, line.rstrip("\n")) for line in process.stdout]
    stderr = process.stderr.read()
    process.wait(timeout=300)
    result = subprocess.CompletedProcess(command, process.returncode, "", stderr)
    return result, bench.sim_seconds() - start, time.monotonic() - wall, stamps


def answer_stamps(trace):
    """The wall time of each line end the tool read from the port."""
    stamps = []
    for line in open(trace):
        match = re.match(r"\d+\s+([\d.]+) read\(\d+, \"((?:\\x[0-9a-f]{2})*)\"", line)
        if match and "\\x0a" in match.group(2):
            stamps += [float(match.group(1))] * match.group(2).count("\\x0a")
    return stamps


def write_phases(stamps, total, trace):
    """The write's phases, from the start to each progress line, and the answers' gaps."""
    marks = [(0.0, "connect, DEVICE")] + [(t, line) for t, line in stamps if line.startswith(("Erasing", "Burning"))]
    marks.append((total, "end"))
    text = ["    %6.3f s  %s" % (end - begin, what) for (begin, what), (end, _) in zip(marks, marks[1:])]
    answers = answer_stamps(trace)
    gaps = [b - a for a, b in zip(answers, answers[1:])]
    if gaps:
        # The longest wait for an answer inside a write (a second or more is the idle end).
        longest = max(range(len(gaps)), key=lambda i: gaps[i] if gaps[i] < 1.0 else 0)
        text.append("    %d answer lines; the longest wait between two: %.3f s (lines %d to %d); the median %.1f ms"
                    % (len(answers), gaps[longest], longest + 1, longest + 2,
                       sorted(gaps)[len(gaps) // 2] * 1000))
    return "\n".join(text)


def measure(args, chip, seed):
    program_words, data_bytes, last_config = CHIPS[chip]
    image = whole_image(program_words, data_bytes, last_config, seed)
    with tempfile.TemporaryDirectory(prefix="qf-pic-bench-") as work:
        source = os.path.join(work, "image.hex")
        back = os.path.join(work, "back.hex")
        with open(source, "w") as f:
            f.write(to_hex(image))
        with Bench(os.path.join(args.build, "simuno", "simuno"), args.firmware, chip, max_seconds=300,
                   keep_log=True) as bench:
            write_line = [args.tool, "--erase", "--burn", "--speed", "19200", "-p", bench.port, "-i", source]
            if args.phases:
                trace = os.path.join(work, "trace")
                write, write_sim, write_wall, stamps = timed_phases(bench, write_line, trace)
            else:
                write, write_sim, write_wall = timed(bench, write_line)
            verify, verify_sim, _ = timed(bench, [args.tool, "--verify", "--speed", "19200", "-p", bench.port, "-i", source])
            read, read_sim, read_wall = timed(bench, [args.tool, "--speed", "19200", "-p", bench.port, "-o", back])
            bench.stop()
            summary = bench.summary()
            refusals = bench.dumped("refusals.txt").decode(errors="replace")
            dumped = from_hex(bench.dumped("memory.hex").decode())
        problems = []
        if write.returncode or read.returncode:
            problems.append("status %d/%d: %s%s" % (write.returncode, read.returncode, write.stderr, read.stderr))
        elif verify.returncode == 64:
            verify_sim = float("nan")  # a tool from before --verify
        elif verify.returncode or "Verify: equal" not in verify.stdout:
            problems.append("VERIFY SAID %d: %s%s" % (verify.returncode, verify.stdout, verify.stderr))
        elif from_hex(open(back).read()) != as_read(image):
            problems.append("THE FILE READ BACK DIFFERS")
        dumped.pop(0x2006, None)
        if dumped != as_read(image):
            problems.append("THE CHIP DIFFERS")
        if refusals:
            problems.append("refusals: " + refusals.splitlines()[0])
        phases = write_phases(stamps, write_sim, trace) if args.phases else ""
    words = len(image)
    # The bytes alone, 10 bit times each at 19200 baud: two per word, one length per 32 words.
    line_floor = (words * 2 + words / 32) * 10 / 19200
    print("%-10s %4d words  write %6.2f s sim (%6.2f wall)  verify %5.2f s sim  read %5.2f s sim (%5.2f wall)"
          "  line floor %.2f s  %s  | %s"
          % (chip, words, write_sim, write_wall, verify_sim, read_sim, read_wall, line_floor,
             "; ".join(problems) or "image ok, no refusals", summary), flush=True)
    if args.phases:
        print(phases, flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--firmware", help="default: BUILD/arduino/pic16f/pic16f.elf")
    parser.add_argument("--tool", help="default: BUILD/quillpic/ardpicprog")
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--chip", action="append", choices=sorted(CHIPS))
    parser.add_argument("--phases", action="store_true", help="the write's phases (needs strace)")
    args = parser.parse_args()
    args.firmware = args.firmware or os.path.join(args.build, "arduino", "pic16f", "pic16f.elf")
    args.tool = args.tool or os.path.join(args.build, "quillpic", "ardpicprog")
    for run in range(args.runs):
        for chip in args.chip or sorted(CHIPS):
            measure(args, chip, seed=run)


if __name__ == "__main__":
    main()
