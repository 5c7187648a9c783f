#!/usr/bin/env bash
# Figures for the STK500v2 programmer firmware (measured, never asserted): the times avrdude
# reports for writing (-V, as the front end does) and reading a 32 KiB image on a simulated
# ATmega328P (factory-fresh, 1 MHz), at several -B values, for the firmware as built. The
# line's floor at 115200 baud is about 3.4 s each way for the bytes alone.
# Usage: bench/stk500v2/measure.sh [build dir] [-B values...]   (default: build, 1 5 10)
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-build}
shift || true
clocks=("${@:-1 5 10}")
# shellcheck disable=SC2206
clocks=(${clocks[*]})
bench=$build/simuno/simuno
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

elf=$build/arduino/stk500v2/stk500v2.elf

measure() {  # firmware: writes, then reads back, the image on a bench of its own; sets w, r and summary
  summary=$(python3 "$src/tests/support/bench.py" "$bench" "$1" m328p --max-seconds 300 --dump "$work/dump" -- \
    sh -c 'avrdude="timeout 200 avrdude -c stk500v2 -V -b 115200 -p m328p -B $2 -P $BENCH_PORT"
           $avrdude -U flash:w:"$1"/image.hex:i >"$1"/w.txt 2>&1
           $avrdude -U flash:r:"$1"/back.hex:i >"$1"/r.txt 2>&1' sh "$work" "$clock")
  summary=${summary#bench: }
  w=$(reported <"$work/w.txt")
  r=$(reported <"$work/r.txt")
}

# No FF bytes, so avrdude writes every one of the 256 pages.
(set +o pipefail; head -c 65536 /dev/urandom | tr -d '\377' | head -c 32768 >"$work/image.bin")
avr-objcopy -I binary -O ihex "$work/image.bin" "$work/image.hex"

reported() { tr '\r' '\n' | sed -n 's/^\(Writing\|Reading\) .*100% \([0-9.]*s\)$/\1 \2/p' | tr '\n' ' '; }

for clock in "${clocks[@]}"; do
  measure "$elf"
  avr-objcopy -I ihex -O binary "$work/back.hex" "$work/back.bin"
  same=$(cmp -s "$work/image.bin" "$work/back.bin" && cmp -s "$work/image.bin" "$work/dump/flash.bin" \
           && echo "image ok" || echo "IMAGE DIFFERS")
  printf -- '-B %-3s %s| %s| %s | bench: %s\n' "$clock" "$w" "$r" "$same" "$summary"
done
