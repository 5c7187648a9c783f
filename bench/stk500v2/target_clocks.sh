#!/usr/bin/env bash
# Figures for the STK500v2 firmware (measured, never asserted): the front end's own avrdude
# lines (a 32 KiB write with -B 1 -V, then a read with -B 1) on a simulated ATmega328P whose
# low fuse sets its clock: 62 factory-fresh 1 MHz (8 MHz RC / 8), E2 8 MHz RC, FF 16 MHz
# crystal, E3 128 kHz oscillator. Prints avrdude's own times (its "Writing"/"Reading" bars),
# the whole run's wall time, the SCK phase the model saw, its refusals, and whether the chip
# and the read-back hold the image.
# Usage: bench/stk500v2/target_clocks.sh [build dir] [firmware.elf] [low fuses...]
#        (default: build, the build's stk500v2.elf, 62 E2 FF E3)
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-build}
firmware=${2:-$build/arduino/stk500v2/stk500v2.elf}
shift 2 || shift $# || true
fuses=("${@:-62 E2 FF E3}")
# shellcheck disable=SC2206
fuses=(${fuses[*]})
bench=$build/simuno/simuno
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# No FF bytes, so avrdude writes every one of the 256 pages.
(set +o pipefail; head -c 65536 /dev/urandom | tr -d '\377' | head -c 32768 >"$work/image.bin")
avr-objcopy -I binary -O ihex "$work/image.bin" "$work/image.hex"

reported() { tr '\r' '\n' | sed -n 's/^\(Writing\|Reading\) .*100% \([0-9.]*s\)$/\2/p' | tail -1; }

for fuse in "${fuses[@]}"; do
  rm -rf "$work/dump"
  summary=$(python3 "$src/tests/support/bench.py" "$bench" "$firmware" m328p --max-seconds 300 --dump "$work/dump" -- \
    sh -c 'head="timeout 200 avrdude -c stk500v2 -V -b 115200  -p m328p -P $BENCH_PORT"
           # The clock first, at a bit clock every target takes; it counts from the next reset.
           $head -B 100 -U lfuse:w:0x$2:m >"$1"/f.txt 2>&1
           s=$(date +%s.%N); $head -B 1 -U flash:w:"$1"/image.hex >"$1"/w.txt 2>&1; e=$(date +%s.%N)
           echo "$s $e" >"$1"/w.wall
           s=$(date +%s.%N); $head -B 1 -U flash:r:"$1"/back.hex:i >"$1"/r.txt 2>&1; e=$(date +%s.%N)
           echo "$s $e" >"$1"/r.wall' sh "$work" "$fuse")
  summary=${summary#bench: }
  wall() { awk '{printf "%.2f s", $2 - $1}' "$work/$1.wall"; }
  w=$(reported <"$work/w.txt")
  r=$(reported <"$work/r.txt")
  same="IMAGE DIFFERS"
  if avr-objcopy -I ihex -O binary "$work/back.hex" "$work/back.bin" 2>/dev/null &&
     cmp -s "$work/image.bin" "$work/back.bin" && cmp -s "$work/image.bin" "$work/dump/flash.bin"; then
    same="image ok"
  fi
  printf 'lfuse %s | write %s (run %s) | read %s (run %s) | SCK phase %s cycles | refusals %s | %s | bench: %s\n' \
    "$fuse" "${w:-failed}" "$(wall w)" "${r:-failed}" "$(wall r)" "$(cat "$work/dump/sck.txt" 2>/dev/null)" \
    "$(wc -l <"$work/dump/refusals.txt" 2>/dev/null || echo -)" "$same" "$summary"
done
