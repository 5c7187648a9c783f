#!/usr/bin/env bash
# Writes an 8 KiB image through hexmulen into an adapter posing as an AT89S52, at real time,
# and prints how the protocol's pauses came out. Figures only: nothing here passes or fails.
#
# Each gap is measured twice:
#  - in hexmulen, by the write_clock library preloaded into it: the time of every write() to
#    the port, taken in the flasher's own thread. This is the pacing the flasher made.
#  - at the adapter, from the fake adapter's log (the time it read each byte). This adds the
#    adapter's own wake-up jitter: a byte read late makes the gap before it longer and the
#    one after it shorter than it was on the line.
# A data gap runs from the write of a byte's second character to the next byte's first; the
# protocol wants at least 2 ms there.
#
# Usage: bench/hexmulen/run_bench.sh [BUILD_DIR] [RUNS] [simuno]
#   BUILD_DIR  a build tree with hexmulen, fake_mcs_adapter and write_clock (default build)
#   RUNS       how many writes to measure (default 1, about 18 s each)
#   simuno     write into the simulated Uno with the MCS51 firmware instead of the fake
#              adapter (a build with QF_SIMUNO and QF_ARDUINO); only the flasher's side is
#              measured then
# HEXMULEN=path measures another hexmulen (an older one, say) with the same adapter.
set -euo pipefail

src=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-build}
runs=${2:-1}
target=${3:-fake}
hexmulen=${HEXMULEN:-$build/hexmulen/hexmulen}
adapter="$build/tests/hexmulen/fake_mcs_adapter"
clock_lib=$(realpath "$build/tests/hexmulen/libwrite_clock.so")
simuno="$build/simuno/simuno"
firmware="$build/arduino/mcs51/mcs51.elf"
needed=("$hexmulen" "$clock_lib")
if [ "$target" = simuno ]; then needed+=("$simuno" "$firmware"); else needed+=("$adapter"); fi
for program in "${needed[@]}"; do
  [ -e "$program" ] || { echo "not built: $program" >&2; exit 2; }
done

work=$(mktemp -d /tmp/hexmulen-bench-XXXXXX)
adapter_pid=
cleanup() {
  [ -n "$adapter_pid" ] && kill "$adapter_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# 8 KiB of random bytes as Intel HEX.
head -c 8192 /dev/urandom > "$work/image.bin"
objcopy -I binary -O ihex "$work/image.bin" "$work/image.hex"

# Figures from a log of "<ns> <byte in hex>" lines (31..38 are the digits 1..8).
gaps() {
  local side=$1 log=$2
  awk -v bytes=8192 -v gaps="$work/gaps" -v side="$side" '
    { t[NR] = $1; b[NR] = $2 }
    END {
      for (i = 6; i <= NR; i++) if (b[i] == "36" && b[i - 5] == "33") { w = i; break }
      if (!w) { print "  no write command in the log"; exit 1 }
      for (k = 0; k < bytes - 1; k++) printf "%.6f\n", (t[w + 1 + 2 * (k + 1)] - t[w + 2 + 2 * k]) * 1e-6 > gaps
      stream = (t[w - 1 + 2 * bytes] - t[w]) * 1e-9
      floor = 0.150 + (bytes - 1) * 0.002
      periods = (t[w - 1 + 2 * bytes] - t[w + 1]) * 1e-9 + 0.002
      printf "  %s: stream (write command to last byte) %.4f s, floor %.4f s, ratio %.4f\n", side, stream, floor, stream / floor
      printf "  %s: 8192 byte periods (first byte to last + 2 ms) %.4f s, floor 16.384 s, ratio %.4f\n", side, periods, periods / 16.384
    }' "$log"
  sort -n "$work/gaps" | awk -v side="$side" '
    { g[NR] = $1; sum += $1; if ($1 < 2.0) short++ }
    END {
      printf "  %s: data gaps (%d): min %.3f ms, median %.3f ms, p90 %.3f ms, p99 %.3f ms, max %.3f ms, mean %.4f ms; under 2.000 ms: %d\n",
             side, NR, g[1], g[int(NR / 2) + 1], g[int(NR * 0.9)], g[int(NR * 0.99)], g[NR], sum / NR, short
    }'
  rm -f "$work/gaps"
}

# One timed write through hexmulen to the port in BENCH_PORT (exported for the bench launcher,
# which runs it in a shell of its own).
write_image() {
  TIMEFORMAT="%R s wall, %U s user, %S s system"
  { time LD_PRELOAD="$clock_lib" QF_WRITE_CLOCK="$work/clock" \
      "$hexmulen" wr "$BENCH_PORT" "$work/image.hex" nowait > "$work/hexmulen.out" 2> "$work/hexmulen.err" ; } 2> "$work/time"
}
export -f write_image
export clock_lib hexmulen work

for run in $(seq 1 "$runs"); do
  if [ "$target" = simuno ]; then
    python3 "$src/tests/support/bench.py" "$simuno" "$firmware" at89s52 --max-seconds 120 --dump "$work/dump" \
      -- bash -c write_image > /dev/null
  else
    "$adapter" --signature 52 --log "$work/log" --save "$work/saved.bin" --time-limit 120 > "$work/adapter.out" &
    adapter_pid=$!
    for _ in $(seq 1 100); do grep -q '^PTY ' "$work/adapter.out" 2>/dev/null && break; sleep 0.05; done
    BENCH_PORT=$(sed -n 's/^PTY //p' "$work/adapter.out") write_image
    kill "$adapter_pid"; wait "$adapter_pid" || true; adapter_pid=
  fi

  saved="$work/saved.bin"
  [ "$target" = simuno ] && saved="$work/dump/flash.bin"
  cmp -s -n 8192 "$work/image.bin" "$saved" && intact=yes || intact=NO
  echo "run $run ($target): hexmulen $(cat "$work/time"), image arrived intact: $intact," \
       "hexmulen says: $(grep 'Flashing time' "$work/hexmulen.out")"
  gaps "flasher" "$work/clock"
  if [ "$target" = fake ]; then gaps "adapter" "$work/log"; fi
done
