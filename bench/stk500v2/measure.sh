#!/usr/bin/env bash
# Figures for the STK500v2 programmer firmware (measured, never asserted): the times avrdude
# reports for writing (-V, as the front end does) and reading a 32 KiB image on a simulated
# ATmega328P, at several -B values, for the firmware as built and for a variant that does
# its serial and SPI work one after the other (STK_OVERLAP=0). The line's floor at 115200
# baud is about 3.4 s each way for the bytes alone.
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

# The sequential variant, built straight with avr-gcc from the same sources.
avr-gcc -mmcu=atmega328p -DF_CPU=16000000UL -DSTK_OVERLAP=0 -Os -std=gnu11 -ffunction-sections \
  -fdata-sections -Wl,--gc-sections -I"$src" -o "$work/sequential.elf" "$src"/arduino/stk500v2/*.c "$src"/arduino/common/*.c
firmwares=("overlapped:$build/arduino/stk500v2/stk500v2.elf" "sequential:$work/sequential.elf")

start_bench() {  # firmware; sets bench_pid and port
  "$bench" --fw "$1" --target m328p --max-seconds 300 --dump "$work/dump" >"$work/bench.out" 2>"$work/bench.err" &
  bench_pid=$!
  for _ in $(seq 100); do
    port=$(awk '/^PTY /{print $2; exit}' "$work/bench.out")
    [ -n "$port" ] && return 0
    sleep 0.05
  done
  echo "bench did not start" >&2; cat "$work/bench.err" >&2; exit 1
}

stop_bench() {  # sets summary (not in a subshell: only this shell can wait for the bench)
  kill -TERM "$bench_pid"
  wait "$bench_pid" || true
  summary=$(sed -n 's/^simuno: //p' "$work/bench.err" | tail -1)
}

# No FF bytes, so avrdude writes every one of the 256 pages.
(set +o pipefail; head -c 65536 /dev/urandom | tr -d '\377' | head -c 32768 >"$work/image.bin")
avr-objcopy -I binary -O ihex "$work/image.bin" "$work/image.hex"

reported() { tr '\r' '\n' | sed -n 's/^\(Writing\|Reading\) .*100% \([0-9.]*s\)$/\1 \2/p' | tr '\n' ' '; }

for entry in "${firmwares[@]}"; do
  name=${entry%%:*}
  elf=${entry#*:}
  for clock in "${clocks[@]}"; do
    start_bench "$elf"
    w=$(timeout 200 avrdude -c stk500v2 -V -b 115200 -p m328p -B "$clock" -P "$port" \
          -U flash:w:"$work/image.hex":i 2>&1 | reported)
    r=$(timeout 200 avrdude -c stk500v2 -V -b 115200 -p m328p -B "$clock" -P "$port" \
          -U flash:r:"$work/back.hex":i 2>&1 | reported)
    stop_bench
    avr-objcopy -I ihex -O binary "$work/back.hex" "$work/back.bin"
    same=$(cmp -s "$work/image.bin" "$work/back.bin" && cmp -s "$work/image.bin" "$work/dump/flash.bin" \
             && echo "image ok" || echo "IMAGE DIFFERS")
    printf '%-10s -B %-3s %s| %s| %s | bench: %s\n' "$name" "$clock" "$w" "$r" "$same" "$summary"
  done
done
