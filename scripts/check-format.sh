#!/usr/bin/env bash
# Lists the C and C++ files under git that clang-format (with .clang-format) would change;
# exits 1 if there is any. Nothing is rewritten. Usage: scripts/check-format.sh [path...]
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check-format: clang-format not found" >&2; exit 2; }
mapfile -d '' files < <(git ls-files -z -- "${@:-.}" | grep -zE '\.(c|h|cc|cpp|hpp)$' || true)
changed=0
for f in "${files[@]}"; do
  if ! clang-format --style=file "$f" | cmp -s - "$f"; then
    echo "$f"
    changed=1
  fi
done
exit "$changed"
