#!/usr/bin/env bash
# TARVOKIN.COM on Bochs's own PCI BIOS with Bochs's PCI functions shown to
# it as card functions by the identity shim of qemu/dos_stub.S, against
# tarvokin-sim. Bochs has no PCI serial device: the card functions are
# functions with an I/O BAR (network and sound cards, the USB controller),
# so nothing here answers as a UART; what is held against the simulator is
# what the installer makes of the card through the PCI BIOS: its output and
# exit status, and the BIOS data area words and card BARs it leaves.
#
# A set-up file (bochs/cards/*.setup) names Bochs's devices and the card
# identities the shim gives them. One boot runs CARDSTAT.COM dump and state
# on the set-up as Bochs's BIOS left it, and then, on the machine as it was
# before the first of them (the stub restores BIOS data area words and
# BARs), TARVOKIN.COM with every command line of the cases file
# (BASE-FILE | WORDS, as cases.txt), each followed by CARDSTAT.COM state;
# the simulator runs each line on a machine made from that dump and state,
# with no port behind the card's BARs. When the BIOS data area is to list
# the card's ports ("bda card"), a first boot runs CARDSTAT.COM dump alone
# to find them, and the second boot's dump must be the first one's.
#
# Set-up file, one item a line ("#" comments); an address ADDR is
# [BB:]DD.F, hexadecimal:
#   device ADDR MODEL             a Bochs PCI device in the slot of ADDR
#                                 (devices 02 to 06 are Bochs's slots 1
#                                 to 5, function 0): ne2k (I/O BAR0 of 32
#                                 bytes), e1000 (memory BAR0, I/O BAR1 of
#                                 64 bytes), pcipnic (I/O BAR4 of 16 bytes)
#                                 or es1370 (I/O BAR0 of 64 bytes). The
#                                 PIIX3 functions are always there: 01.1 IDE
#                                 (bus master I/O BAR4 of 16 bytes, no IRQ)
#                                 and 01.2 USB (I/O BAR4 of 32 bytes)
#   card ADDR DEVICE SUBSYSTEM [MEMBER...]
#   bda card | bda WORD x7        as in qemu_card_check.sh
#
# BOCHS_CARD_KEEP=DIR keeps the machine, the dump and every case's outputs
# there.
#
# Usage: BOCHS STUB.BIN TARVOKIN.COM CARDSTAT.COM TARVOKIN-SIM SETUP CASES-FILE
# The last line printed is "N passed, M failed".
set -euo pipefail
bochs="$1"
stub="$(realpath "$2")"
com="$(realpath "$3")"
cardstat="$(realpath "$4")"
sim="$(realpath "$5")"
setup="$6"
cases_file="$7"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/qemu/qemu_lib.sh"
source "$here/bochs/bochs_lib.sh"
bochs_require "$bochs"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
source "$here/qemu/card_lib.sh"

# ---- the set-up ------------------------------------------------------------

# The sizes of each PCI function's BARs (0: none or memory, whose size the
# simulator need not know: the installer writes I/O BARs only). Bochs keeps
# the address bits below a BAR's size at 0 whatever is written.
declare -A bar_sizes=([00:01.1]="0 0 0 0 16" [00:01.2]="0 0 0 0 32")
model_bar_sizes() {
  case "$1" in
    ne2k) echo 32 ;;
    e1000) echo 0 64 ;;
    pcipnic) echo 0 0 0 0 16 ;;
    es1370) echo 64 ;;
    *) return 1 ;;
  esac
}

slots=""
while read -r kind rest || [ -n "$kind" ]; do
  case "$kind" in ''|'#'*) continue ;; esac
  read -r -a f <<< "$rest"
  case "$kind" in
    device)
      a=$(full_address "${f[0]}")
      slot=$(( 0x${a:3:2} - 1 ))
      if [ "${a:0:3}" != 00: ] || [ "${a:6}" != 0 ] || [ "$slot" -lt 1 ] || [ "$slot" -gt 5 ]; then
        echo "$setup: $a is no slot's function (00:02.0 to 00:06.0)"; exit 2
      fi
      bar_sizes[$a]=$(model_bar_sizes "${f[1]}") || { echo "$setup: unknown device '${f[1]}'"; exit 2; }
      slots+="${slots:+, }slot$slot=${f[1]}"
      case "${f[1]}" in
        es1370) BOCHS_PCI+=("es1370: enabled=1, wavemode=0") ;;
        pcipnic) BOCHS_PCI+=("pcipnic: enabled=1, mac=52:54:00:12:34:0$slot, ethmod=null") ;;
        *) BOCHS_PCI+=("${f[1]}: mac=52:54:00:12:34:0$slot, ethmod=null") ;;
      esac ;;
    *) card_setup_line "$kind" "${f[@]}" || { echo "$setup: unknown line '$kind $rest'"; exit 2; } ;;
  esac
done < "$setup"
BOCHS_PCI_SLOTS="$slots"
make_shim
QEMU_SHIM="$shim"

# ---- running ---------------------------------------------------------------

# boot DIR: one boot of the run list; DIR/N.out and DIR/N.status for run N.
# Fails the test when not every run ended.
boot() {
  bochs_boot "$bochs" "$stub" "$1" "$(basename "$setup")"
  if [ "$bochs_runs" -lt "$stub_list_count" ]; then
    echo "FAIL: the boot ended after $bochs_runs of $stub_list_count runs (Bochs: $bochs_ended)"
    tail -c 2000 "$1.out"
    echo "0 passed, 1 failed"
    exit 1
  fi
}

read_cases "$cases_file"

# The words the stub writes into the BIOS data area (none: the BIOS's).
if [ "$bda_mode" = card ]; then
  stub_list_start
  stub_list_add "$cardstat" - keep " dump"
  stub_list_add "$cardstat" - keep " state"
  boot "$work/first"
  read_dump "$work/first/1.out" "$work/first/2.out" || { echo "0 passed, 1 failed"; exit 1; }
fi
apply_bda_mode

stub_list_start
stub_list_add "$cardstat" - keep " dump"
stub_list_add "$cardstat" - keep " state"
list_cases
boot "$work/runs"
runs="$work/runs"

# ---- the machine -----------------------------------------------------------

if [ "$bda_mode" = card ] && ! cmp -s "$runs/1.out" "$work/first/1.out"; then
  echo "FAIL: the dump differs between the two boots"
  diff "$work/first/1.out" "$runs/1.out" | head -20 || true
  echo "0 passed, 1 failed"
  exit 1
fi
if [ "$(cat "$runs/1.status")" != 0 ] || ! read_dump "$runs/1.out" "$runs/2.out"; then
  echo "FAIL: CARDSTAT dump on the set-up (status $(cat "$runs/1.status"))"
  echo "0 passed, 1 failed"
  exit 1
fi
mapfile -t setup_errors < <(card_errors)
if [ ${#setup_errors[@]} -gt 0 ]; then
  printf 'FAIL: %s\n' "${setup_errors[@]}"
  grep ' function$' "$dump" || true
  echo "0 passed, 1 failed"
  exit 1
fi

# card_keys CARD-WORDS...: the BAR sizes as the card shows its BARs; no
# ports.
card_keys() {
  local f=("$@") sizes m
  if [ ${#f[@]} -gt 3 ]; then
    sizes=""
    for m in "${f[@]:3}"; do sizes+="${sizes:+ }${bar_sizes[$m]%% *}"; done
  else
    sizes="${bar_sizes[${f[0]}]:-}"
  fi
  echo "bar_sizes = [${sizes// /, }]"
}

machine="$work/machine.toml"
write_machine "$machine" "Bochs set-up $(basename "$setup"), made by bochs_card_check.sh"
[ -n "${BOCHS_CARD_KEEP:-}" ] && cp "$machine" "$dump" "$BOCHS_CARD_KEEP/"

# ---- the cases -------------------------------------------------------------

passed=0
failed=0
for k in "${!base_files[@]}"; do
  r=$((3 + 2 * k))
  sim_run "$machine" "${base_files[k]}" "${word_lines[k]}"
  if run_differs "[${base_files[k]}]${word_lines[k]}" Bochs "$runs/$r.out" "$(cat "$runs/$r.status")" \
    "$runs/$((r + 1)).out"; then
    failed=$((failed + 1))
  else
    passed=$((passed + 1))
  fi
  if [ -n "${BOCHS_CARD_KEEP:-}" ]; then
    cp "$runs/$r.out" "$BOCHS_CARD_KEEP/case$((k + 1)).bochs.out"
    cp "$runs/$((r + 1)).out" "$BOCHS_CARD_KEEP/case$((k + 1)).bochs.state"
    cp "$work/sim.out" "$BOCHS_CARD_KEEP/case$((k + 1)).sim.out"
    cp "$work/sim.state" "$BOCHS_CARD_KEEP/case$((k + 1)).sim.state"
  fi
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
