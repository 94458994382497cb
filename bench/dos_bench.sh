#!/usr/bin/env bash
# Size and cost of TARVOKIN.COM. Reports the file size against the 16 KiB
# target, then times DOSBox (headless, as the tests run it) running the
# program N times from one batch file against DOSBox running a trivial
# .COM (mov ax, 4C00h / int 21h) N times, and prints the ratio: what the
# program itself costs above starting DOS programs at all.
# Usage: bench/dos_bench.sh [BUILD-DIR] [N]   (defaults: build, 50)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
runs="${2:-50}"
com="$build/TARVOKIN.COM"
source "$root/tests/dos/dosbox_lib.sh"
[ -f "$com" ] || { echo "no $com: build first (scripts/setup.sh or cmake --build)"; exit 1; }

size=$(stat -c %s "$com")
limit=16384
verdict="within"
[ "$size" -le "$limit" ] || verdict="OVER"
printf 'TARVOKIN.COM size: %d bytes (%s the %d-byte target, %d bytes left)\n' \
  "$size" "$verdict" "$limit" $((limit - size))
if [ -f "$com.map" ]; then
  awk '/^\.(text|rodata|data|bss|stack) / { print $1, $3 }' "$com.map" |
    while read -r section hex; do printf '  %-8s %6d bytes\n' "$section" $((hex)); done
fi

command -v dosbox >/dev/null || { echo "dosbox missing: no timing"; exit 0; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# time_batch DIR PROGRAM-LINE: seconds for one DOSBox session running it N times.
time_batch() {
  local dir="$1" command="$2"
  {
    printf '@echo off\r\n'
    for _ in $(seq 1 "$runs"); do printf '%s\r\n' "$command"; done
    printf 'exit\r\n'
  } > "$dir/RUN.BAT"
  local start end
  start=$(date +%s.%N)
  dosbox_run dosbox "$dir" RUN.BAT 600
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }' 
}

mkdir -p "$work/prog" "$work/trivial"
cp "$com" "$work/prog/TARVOKIN.COM"
printf '\xB8\x00\x4C\xCD\x21' > "$work/trivial/TRIVIAL.COM"
# The default run: banner, BIOS data area, PCI BIOS check, its message.
prog=$(time_batch "$work/prog" "TARVOKIN > NUL")
trivial=$(time_batch "$work/trivial" "TRIVIAL > NUL")
awk -v n="$runs" -v p="$prog" -v t="$trivial" 'BEGIN {
  printf "DOSBox, %d runs each: TARVOKIN.COM %.2f s, trivial .COM %.2f s, ratio %.2f\n", n, p, t, p / t }' 
