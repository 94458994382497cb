#!/usr/bin/env bash
# The DOS programs on a real PCI BIOS: QEMU's PC with SeaBIOS, each program
# run by the boot sector of qemu/dos_stub.S (one boot per command line).
#  - RTCHECK.COM pci: the configuration header of every function read
#    through int 0x1A AX = 0xB108 must be qemu/qemu-pc.lspci, the dump that
#    qemu-pc.toml gives the simulator;
#  - RTCHECK.COM writes: int 0x1A AX = 0xB10B, BIOS data area and I/O
#    port writes read back as written (qemu/writes.txt);
#  - TARVOKIN.COM: every command line of the cases file prints the same
#    bytes and exits with the same status as tarvokin-sim on qemu-pc.toml.
# All of it twice: on SeaBIOS as it is, and with every PCI BIOS call
# leaving junk in the upper halves of the 32-bit registers, DS and ES.
# Usage: QEMU STUB.BIN TARVOKIN.COM RTCHECK.COM TARVOKIN-SIM CASES-FILE
set -euo pipefail
qemu="$1"
stub="$2"
com="$3"
rtcheck="$4"
sim="$5"
cases_file="$6"
here="$(cd "$(dirname "$0")" && pwd)"
machine="$here/qemu-pc.toml"
source "$here/qemu/qemu_lib.sh"
qemu_require "$qemu"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
hung=0
pass() { passed=$((passed + 1)); }
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }
# A program that hangs costs QEMU's whole time limit: after three, stop.
note_status() {
  case "$1" in qemu-failed-*) hung=$((hung + 1)) ;; esac
  if [ "$hung" -ge 3 ]; then
    echo "three runs did not end: giving up"
    echo "$passed passed, $((failed + 1)) failed"
    exit 1
  fi
}

for bios in plain hostile; do
for mode in pci writes; do
  qemu_disk "$stub" "$rtcheck" " $mode" - "$work/disk.img" "$bios"
  status=$(qemu_run "$qemu" "$work/disk.img" "$work/$mode.out")
  note_status "$status"
  expected="$here/qemu/writes.txt"
  [ "$mode" = pci ] && expected="$here/qemu/qemu-pc.lspci"
  if [ "$status" != 0 ] || ! cmp -s "$work/$mode.out" "$expected"; then
    fail "$bios BIOS: RTCHECK $mode (status $status)"
    diff "$expected" "$work/$mode.out" | head -20 || true
  else
    pass
  fi
done

while IFS= read -r text || [ -n "$text" ]; do
  case "$text" in ''|'#'*) continue ;; esac
  base_file="$(echo "${text%%|*}" | tr -d ' \t')"
  words="${text#*|}"
  run="$work/run"
  rm -rf "$run"
  mkdir -p "$run"
  file=-
  if [ "$base_file" != "-" ]; then
    file="$here/base_files/$base_file"
    cp "$file" "$run/vlconfig.cfg"
  fi
  qemu_disk "$stub" "$com" "$words" "$file" "$work/disk.img" "$bios"
  status=$(qemu_run "$qemu" "$work/disk.img" "$work/dos.out")
  note_status "$status"
  IFS=$' \t' read -r -a argv <<< "$words"
  sim_status=0
  (cd "$run" && "$sim" --check-invariants --machine "$machine" -- "${argv[@]}") > "$work/sim.out" || sim_status=$?
  label="$bios BIOS: [$base_file]$words"
  if ! cmp -s "$work/sim.out" "$work/dos.out"; then
    fail "$label: SeaBIOS run and simulator print different bytes (status $status)"
    diff <(od -c "$work/sim.out") <(od -c "$work/dos.out") | head -20 || true
  elif [ "$status" != "$sim_status" ]; then
    fail "$label: exit status $status on SeaBIOS, $sim_status in the simulator"
  else
    pass
  fi
done < "$cases_file"
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
