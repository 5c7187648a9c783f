#!/usr/bin/env bash
# Installs what quillforge needs to build, run and test on Debian 12. Run as root.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
packages=(
  cmake ninja-build g++ pkg-config          # host build
  libfinal-dev libgpm-dev                   # text interface (the headers include gpm.h)
  libssl-dev                                # SHA-256 of backups and of the record of jobs
  avrdude                                   # the AVR programming tool the front end runs
  gcc-avr avr-libc binutils-avr             # Arduino firmwares
  arduino-core-avr                          # the Uno's boot loader image for the bench
  simavr libsimavr-dev libelf-dev           # simulated Uno bench
  libgtest-dev libgmock-dev tmux python3    # tests
  man-db groff-base                         # reading the manual pages; their tests
  strace                                    # bench/pic16f/measure.py --phases
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
