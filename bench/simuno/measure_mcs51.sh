#!/usr/bin/env bash
# Figures for the simulated Uno and the MCS51 programmer (measured, never asserted):
#  - write time of an 8 KiB image into a simulated AT89S52 through hexmulen, against the
#    flasher's own floor of 0.150 s + 8191 x 2 ms;
#  - the speed ratio the bench kept and the CPU it used, while writing and while idle;
#  - how fast the simulation runs unthrottled (the headroom over real time).
# Usage: bench/simuno/measure_mcs51.sh [build dir]   (built with QF_SIMUNO, QF_ARDUINO, QF_FLASHER)
set -euo pipefail
build=${1:-build}
bench=$build/simuno/simuno
firmware=$build/arduino/mcs51/mcs51.elf
hexmulen=$build/flasher/hexmulen
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

start_bench() {  # target, extra options...; sets bench_pid and port
  local target=$1; shift
  "$bench" --fw "$firmware" --target "$target" --max-seconds 120 "$@" >"$work/bench.out" 2>"$work/bench.err" &
  bench_pid=$!
  for _ in $(seq 100); do
    port=$(awk '/^PTY /{print $2; exit}' "$work/bench.out")
    [ -n "$port" ] && return 0
    sleep 0.05
  done
  echo "bench did not start" >&2; cat "$work/bench.err" >&2; exit 1
}

stop_bench() {
  kill -TERM "$bench_pid"
  wait "$bench_pid" || true
  sed -n 's/^simuno: //p' "$work/bench.err" | tail -1
}

head -c 8192 /dev/urandom >"$work/image.bin"
avr-objcopy -I binary -O ihex "$work/image.bin" "$work/image.hex"

echo "== hexmulen wr, 8 KiB into a simulated AT89S52"
start_bench at89s52 --dump "$work/dump"
/usr/bin/time -f "hexmulen: %e s wall, %U s user, %S s system" "$hexmulen" wr "$port" "$work/image.hex" | grep -E "Flashing time|done"
echo "bench: $(stop_bench)"
cmp -s "$work/image.bin" "$work/dump/flash.bin" && echo "target holds the image" || echo "TARGET DIFFERS"
echo "flasher floor: 0.150 s + 8191 x 2 ms = 16.532 s"

echo "== idle bench, 10 s"
start_bench at89s52
sleep 10
echo "bench: $(stop_bench)"

echo "== unthrottled, 5 s (firmware idle in its command loop)"
"$bench" --fw "$firmware" --target at89s52 --speed 0 --max-seconds 5 2>&1 >/dev/null | sed -n 's/^simuno: sim/sim/p'
