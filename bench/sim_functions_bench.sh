#!/usr/bin/env bash
# How tarvokin-sim's run time grows with the number of PCI functions: a
# machine with N card functions (bus by bus, device by device, all eight
# functions of each device), each with one serial port behind one I/O BAR,
# listed (`-v`) and self-tested (`-test`). Windows repeat every 7,680
# functions (the I/O space above 0x1000 in 8-port steps), so beyond that
# several UARTs share a window, as after a careless remap.
# Goal: every bus, device and function populated (65,536) runs in seconds;
# function lookup and I/O decoding take constant time, so the run grows with
# the installer's own work (with no plug, -test polls each UART 10,000 times).
# Usage: bench/sim_functions_bench.sh [BUILD-DIR] [N...]   (defaults: build, 8000 16000 65536)
# Each run is bounded by SIM_BENCH_TIMEOUT seconds (default 600).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(8000 16000 65536)
sim="$build/tarvokin-sim"
limit="${SIM_BENCH_TIMEOUT:-600}"
[ -x "$sim" ] || { echo "no $sim: build first"; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# machine N: the TOML machine file with N card functions on standard output.
machine() {
  awk -v n="$1" 'BEGIN {
    last_bus = int((n - 1) / 256)
    printf "[pci_bios]\nlast_bus = %d\n\n[bda]\ncom = [0x3F8]\nlpt = [0x378]\n", last_bus
    for (i = 0; i < n; i++) {
      base = 0x1000 + 8 * (i % 7680)
      printf "\n[[function]]\naddress = \"%02x:%02x.%x\"\n", int(i / 256), int(i / 8) % 32, i % 8
      printf "vendor = 0x6A5C\ndevice = 0x5102\nsubsystem = 0x3001\nheader_type = 0x80\n"
      printf "irq_line = 10\nbars = [0x%X]\n\n[[function.port]]\nbar = 0\nkind = \"uart\"\n", base + 1
    }
  }'
}

printf '%8s  %-6s  %10s\n' functions words seconds
for n in "${counts[@]}"; do
  machine "$n" >"$work/m$n.toml"
  for words in -v -test; do
    start=$(date +%s.%N)
    status=0
    timeout "$limit" "$sim" --machine "$work/m$n.toml" -- "$words" >/dev/null || status=$?
    if [ "$status" != 124 ]; then
      end=$(date +%s.%N)
      printf '%8d  %-6s  %10.2f\n' "$n" "$words" "$(echo "$end - $start" | bc)"
    else
      printf '%8d  %-6s  %10s\n' "$n" "$words" ">$limit"
    fi
  done
done
