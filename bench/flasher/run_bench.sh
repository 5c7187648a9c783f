#!/usr/bin/env bash
# Writes an 8 KiB image through hexmulen into the pseudo-terminal adapter
# posing as an AT89S52 and prints how the protocol's pauses came out, as the
# adapter saw them arrive. Figures only: nothing here passes or fails.
#
# Usage: bench/flasher/run_bench.sh [BUILD_DIR] [RUNS]
#   BUILD_DIR  a build tree with hexmulen and fake_mcs_adapter (default build-flasher)
#   RUNS       how many writes to measure (default 1, about 17 s each)
set -euo pipefail

build=${1:-build-flasher}
runs=${2:-1}
hexmulen="$build/flasher/hexmulen"
adapter="$build/tests/flasher/fake_mcs_adapter"
for program in "$hexmulen" "$adapter"; do
  [ -x "$program" ] || { echo "not built: $program" >&2; exit 2; }
done

work=$(mktemp -d /tmp/hexmulen-bench-XXXXXX)
adapter_pid=
cleanup() {
  [ -n "$adapter_pid" ] && kill "$adapter_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# 8 KiB of random bytes as Intel HEX, 16 bytes a record.
head -c 8192 /dev/urandom > "$work/image.bin"
od -An -v -tx1 -w16 "$work/image.bin" | awk '
  function val(h) { return (index("0123456789abcdef", substr(h, 1, 1)) - 1) * 16 + index("0123456789abcdef", substr(h, 2, 1)) - 1 }
  {
    address = (NR - 1) * 16
    sum = 16 + int(address / 256) + address % 256
    line = sprintf(":10%04X00", address)
    for (i = 1; i <= NF; i++) { line = line toupper($i); sum += val($i) }
    printf "%s%02X\n", line, (256 - sum % 256) % 256
  }
  END { print ":00000001FF" }' > "$work/image.hex"

for run in $(seq 1 "$runs"); do
  "$adapter" --signature 52 --log "$work/log" --save "$work/saved.bin" --time-limit 120 > "$work/adapter.out" &
  adapter_pid=$!
  for _ in $(seq 1 100); do grep -q '^PTY ' "$work/adapter.out" 2>/dev/null && break; sleep 0.05; done
  port=$(sed -n 's/^PTY //p' "$work/adapter.out")

  start=$(date +%s.%N)
  "$hexmulen" wr "$port" "$work/image.hex" nowait > "$work/hexmulen.out" 2> "$work/hexmulen.err"
  end=$(date +%s.%N)
  kill "$adapter_pid"; wait "$adapter_pid" || true; adapter_pid=

  cmp -s "$work/image.bin" "$work/saved.bin" && intact=yes || intact=NO
  echo "run $run: whole hexmulen run $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }') s," \
       "image arrived intact: $intact, hexmulen says: $(grep 'Flashing time' "$work/hexmulen.out")"

  # Log lines: "<ns> <byte in hex>". 31..38 are the digits 1..8.
  awk -v bytes=8192 '
    { t[NR] = $1; b[NR] = $2 }
    END {
      for (i = 6; i <= NR; i++) if (b[i] == "36" && b[i - 5] == "33") { w = i; break }
      if (!w) { print "no write command in the log"; exit 1 }
      for (i = w - 5; i > 0; i--) if (b[i] == "31") { e = i; break }
      ms = 1e-6
      printf "  pauses (measured at the adapter, nominal in brackets):\n"
      printf "    erase to end-address command   %8.3f ms  [166 + one 1 ms receive]\n", (t[w - 5] - t[e]) * ms
      printf "    end-address command to digit 1 %8.3f ms  [83]\n", (t[w - 4] - t[w - 5]) * ms
      for (d = 1; d <= 3; d++)
        printf "    address digit %d to digit %d     %8.3f ms  [150]\n", d, d + 1, (t[w - 4 + d] - t[w - 5 + d]) * ms
      printf "    digit 4 to write command       %8.3f ms  [150 + echo wait + 83]\n", (t[w] - t[w - 1]) * ms
      printf "    write command to first byte    %8.3f ms  [150]\n", (t[w + 1] - t[w]) * ms
      n = 0
      for (k = 1; k < bytes; k++) gap[++n] = (t[w + 1 + 2 * k] - t[w - 1 + 2 * k]) * ms
      for (k = bytes * 2 + w + 1; k <= NR; k++) if (b[k] == "34") { printf "    last byte to reset command     %8.3f ms  [83 + printing and purge]\n", (t[k] - t[w - 1 + 2 * bytes]) * ms; break }
      qsort(gap, 1, n)
      stream = (t[w - 1 + 2 * bytes] - t[w]) * 1e-9
      floor = 0.150 + (bytes - 1) * 0.002
      printf "  stream: write command to last byte %.4f s, floor %.4f s, ratio %.4f\n", stream, floor, stream / floor
      printf "  byte gaps (%d): median %.3f ms, p99 %.3f ms, min %.3f ms, max %.3f ms\n", n, gap[int(n / 2) + 1], gap[int(n * 0.99)], gap[1], gap[n]
    }
    function qsort(a, lo, hi,   i, last, tmp) {
      if (lo >= hi) return
      tmp = a[lo]; a[lo] = a[int((lo + hi) / 2)]; a[int((lo + hi) / 2)] = tmp
      last = lo
      for (i = lo + 1; i <= hi; i++) if (a[i] < a[lo]) { last++; tmp = a[last]; a[last] = a[i]; a[i] = tmp }
      tmp = a[lo]; a[lo] = a[last]; a[last] = tmp
      qsort(a, lo, last - 1); qsort(a, last + 1, hi)
    }' "$work/log"
done
