#!/usr/bin/env bash
# The DOS programs on a third PCI BIOS that this project did not write:
# Bochs's own (BIOS-bochs-latest) on Bochs's i440FX PC (bochs/bochs_lib.sh),
# every run of a boot in the run list of the boot stub qemu/dos_stub.S:
#  - CARDSTAT.COM dump and state: the PCI functions as Bochs's PCI BIOS
#    shows them and the BIOS data area; the simulator's machine is made of
#    them, as the card tests make theirs;
#  - RTCHECK.COM pci and writes must print bochs/bochs-pc.lspci (every
#    function's first 16 configuration bytes read through int 0x1A
#    AX = 0xB108) and bochs/writes.txt (int 0x1A AX = 0xB10B, BIOS data area
#    and I/O port writes read back);
#  - TARVOKIN.COM: every command line of the cases file, each on the machine
#    as it was before the first run (the stub restores it) and followed by
#    CARDSTAT.COM state: same bytes, exit status and BIOS data area words as
#    tarvokin-sim on the machine.
# All of it in two boots: on Bochs's BIOS as it is, and with every PCI BIOS
# call leaving junk in the upper halves of the 32-bit registers, DS and ES;
# the second boot's dump and state must be the first one's.
# Usage: BOCHS STUB.BIN TARVOKIN.COM RTCHECK.COM CARDSTAT.COM TARVOKIN-SIM CASES-FILE
# The last line printed is "N passed, M failed".
set -euo pipefail
bochs="$1"
stub="$(realpath "$2")"
com="$(realpath "$3")"
rtcheck="$(realpath "$4")"
cardstat="$(realpath "$5")"
sim="$(realpath "$6")"
cases_file="$7"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/qemu/qemu_lib.sh"
source "$here/bochs/bochs_lib.sh"
bochs_require "$bochs"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
setup="Bochs PC"
source "$here/qemu/card_lib.sh"

passed=0
failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }

read_cases "$cases_file"

# sim_case K: sim_run for command line K, once for both boots.
sim_case() {
  local kept="$work/sims/$1"
  if [ -f "$kept.out" ]; then
    cp "$kept.out" "$work/sim.out"
    cp "$kept.state" "$work/sim.state"
    sim_status=$(cat "$kept.status")
  else
    sim_run "$machine" "${base_files[$1]}" "${word_lines[$1]}"
    mkdir -p "$work/sims"
    cp "$work/sim.out" "$kept.out"
    cp "$work/sim.state" "$kept.state"
    echo "$sim_status" > "$kept.status"
  fi
}

# The runs of each boot: dump, state, RTCHECK pci and writes, then each
# command line and the state it leaves.
first_case=5
machine="$work/machine.toml"
for bios in plain hostile; do
  stub_list_start
  stub_list_add "$cardstat" - keep " dump"
  stub_list_add "$cardstat" - keep " state"
  stub_list_add "$rtcheck" - keep " pci"
  stub_list_add "$rtcheck" - keep " writes"
  list_cases
  hostile=""
  [ "$bios" = plain ] || hostile=hostile
  runs="$work/$bios"
  bochs_boot "$bochs" "$stub" "$runs" "$bios BIOS" "$hostile"
  n=$bochs_runs
  if [ "$n" -lt "$stub_list_count" ]; then
    fail "$bios BIOS: the boot ended after $n of $stub_list_count runs (Bochs: $bochs_ended)"
  fi

  if [ "$bios" = plain ]; then
    if [ "$n" -lt 2 ] || [ "$(cat "$runs/1.status")" != 0 ] || ! read_dump "$runs/1.out" "$runs/2.out"; then
      fail "CARDSTAT dump and state on Bochs's PC"
      echo "$passed passed, $failed failed"
      exit 1
    fi
    write_machine "$machine" "Bochs's PC as its BIOS shows it, made by bochs_check.sh"
  elif [ "$n" -ge 2 ]; then
    for k in 1 2; do
      cmp -s "$runs/$k.out" "$work/plain/$k.out" ||
        fail "hostile BIOS: CARDSTAT $( [ $k = 1 ] && echo dump || echo state) differs from the plain boot's"
    done
  fi

  for mode in pci writes; do
    k=3
    expected="$here/bochs/bochs-pc.lspci"
    if [ "$mode" = writes ]; then
      k=4
      expected="$here/bochs/writes.txt"
    fi
    [ "$n" -ge "$k" ] || continue
    if [ "$(cat "$runs/$k.status")" != 0 ] || ! cmp -s "$runs/$k.out" "$expected"; then
      fail "$bios BIOS: RTCHECK $mode (status $(cat "$runs/$k.status"))"
      diff "$expected" "$runs/$k.out" | head -20 || true
    else
      passed=$((passed + 1))
    fi
  done

  for k in "${!base_files[@]}"; do
    r=$((first_case + 2 * k))
    label="$bios BIOS: [${base_files[k]}]${word_lines[k]}"
    if [ "$((r + 1))" -gt "$n" ]; then
      failed=$((failed + 1))  # counted, not listed: the boot's FAIL says it
      continue
    fi
    sim_case "$k"
    if run_differs "$label" Bochs "$runs/$r.out" "$(cat "$runs/$r.status")" "$runs/$((r + 1)).out"; then
      failed=$((failed + 1))
    else
      passed=$((passed + 1))
    fi
  done
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
