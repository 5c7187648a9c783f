#!/usr/bin/env bash
# Figures for the simulated Uno and the MCS51 programmer (measured, never asserted):
#  - write time of an 8 KiB image into a simulated AT89S52 through hexmulen, against the
#    flasher's own floor of 0.150 s + 8191 x 2 ms;
#  - the speed ratio the bench kept and the CPU it used, while writing and while idle;
#  - how fast the simulation runs unthrottled (the headroom over real time).
# Usage: bench/simuno/measure_mcs51.sh [build dir]   (built with QF_SIMUNO, QF_ARDUINO, QF_FLASHER)
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-build}
bench=$build/simuno/simuno
firmware=$build/arduino/mcs51/mcs51.elf
hexmulen=$build/hexmulen/hexmulen
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

on_bench() {  # simuno options... -- command...: the command against a bench, then the bench's summary
  python3 "$src/tests/support/bench.py" "$bench" "$firmware" at89s52 "$@"
}

head -c 8192 /dev/urandom >"$work/image.bin"
avr-objcopy -I binary -O ihex "$work/image.bin" "$work/image.hex"

echo "== hexmulen wr, 8 KiB into a simulated AT89S52"
on_bench --dump "$work/dump" -- sh -c \
  '/usr/bin/time -f "hexmulen: %e s wall, %U s user, %S s system" "$0" wr "$BENCH_PORT" "$1" | grep -E "Flashing time|done"' \
  "$hexmulen" "$work/image.hex"
cmp -s "$work/image.bin" "$work/dump/flash.bin" && echo "target holds the image" || echo "TARGET DIFFERS"
echo "flasher floor: 0.150 s + 8191 x 2 ms = 16.532 s"

echo "== idle bench, 10 s"
on_bench -- sleep 10

echo "== unthrottled, 5 s (firmware idle in its command loop)"
# The bench ends by its time limit here, with status 3.
"$bench" --fw "$firmware" --target at89s52 --speed 0 --max-seconds 5 2>&1 >/dev/null | sed -n 's/^simuno: sim/sim/p' || true
