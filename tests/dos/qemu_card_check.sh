#!/usr/bin/env bash
# TARVOKIN.COM on QEMU's own PCI serial devices, shown to it as card
# functions by the identity shim of qemu/dos_stub.S, against tarvokin-sim.
#
# A set-up file (qemu/cards/*.setup) names QEMU's devices, the back end of
# each UART and the card identities the shim gives them. From one boot of
# CARDSTAT.COM on that very set-up the script makes the simulator's machine:
# the configuration dump as SeaBIOS left it, the BIOS data area, and for
# every card function its configuration and a port model per UART (a UDP
# loop: plug "loopback" with stuck_dsr, as QEMU's modem status reads 0xB0
# whatever is written; "null": no plug). Then for every command line of the
# cases file (BASE-FILE | WORDS, as cases.txt), in one boot each,
# TARVOKIN.COM runs and then CARDSTAT.COM state; the run must print the same
# bytes, end with the same status and leave the same BIOS data area words
# and card BARs as tarvokin-sim on that machine.
#
# A command line whose verdict depends on the data loop (-t on a set-up with
# a UDP-looped port) runs under KVM, as under TCG the host scheduler can hold
# QEMU's main loop off for more reads than the self-test allows; without a
# usable /dev/kvm it is skipped with a reason. All else runs under TCG.
#
# Set-up file, one item a line ("#" comments). An address ADDR is
# [BB:]DD.F, hexadecimal bus (0 when left out) and slot, as the PCI BIOS
# numbers it once SeaBIOS has numbered the buses behind the bridges:
#   machine pc | machine q35      QEMU's i440FX PC (the default) or its Q35
#                                 PC (PCI Express root complex, AHCI disk)
#   bridge ADDR MODEL BUS         a bridge at ADDR whose secondary bus SeaBIOS
#                                 numbers BUS (decimal): pci-bridge (PCI to
#                                 PCI), pcie-root-port or pcie-pci-bridge
#                                 (Q35); list a bridge before anything
#                                 behind it. The dump must show it at ADDR
#                                 with that secondary bus, and the machine
#                                 file takes the last bus the PCI BIOS
#                                 installation check reports
#   device ADDR MODEL BACKEND...  a QEMU device at ADDR (pci-serial,
#                                 pci-serial-2x or pci-serial-4x), one back
#                                 end per UART: udp (a UDP socket that sends
#                                 to itself, so every byte written comes
#                                 back) or null. A slot behind a
#                                 pcie-root-port is 00
#   card ADDR DEVICE SUBSYSTEM [MEMBER...]
#                                 the shim shows ADDR as card function
#                                 DEVICE (hexadecimal, vendor 0x6A5C) with
#                                 SUBSYSTEM (0x300n: n serial ports); with
#                                 MEMBERs (ADDR each) its BAR i is BAR0 of
#                                 member i, and members other than ADDR
#                                 are hidden. Cards in address order, the
#                                 order CARDSTAT state lists them in
#   bda card | bda WORD x7        before the run the stub writes COM1-COM4
#                                 and LPT1-LPT3 of the BIOS data area:
#                                 "card" keeps COM1 and LPT words and lists
#                                 the cards' first three serial ports after
#                                 it; or the seven hexadecimal words given
#
# QEMU_CARD_KEEP=DIR keeps the machine, the dump and every case's outputs
# and traces there.
#
# Usage: QEMU STUB.BIN TARVOKIN.COM CARDSTAT.COM TARVOKIN-SIM SETUP CASES-FILE
# The last line printed is "N passed, M failed". Exit status 0 when nothing
# failed, 77 when every case was skipped, 1 otherwise.
set -euo pipefail
qemu="$1"
stub="$(realpath "$2")"
com="$(realpath "$3")"
cardstat="$(realpath "$4")"
sim="$(realpath "$5")"
setup="$6"
cases_file="$7"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/qemu/qemu_lib.sh"
qemu_require "$qemu"
qemu_require jq

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
source "$here/qemu/card_lib.sh"

# ---- the set-up ------------------------------------------------------------

# Each UART gets a UDP port of its own that sends to itself.
udp_base=$((20000 + ($$ % 5000) * 8))  # eight apart: room for any set-up here
qemu_args=()
declare -A uarts       # BB:DD.F -> "udp null ..." (one word per UART)
declare -A models      # BB:DD.F -> QEMU device model
declare -A slot_count  # BB:DD -> number of devices in it
declare -A bus_ids     # bus number -> QEMU id of the bridge whose secondary bus it is
devices=()
bridges=()
has_udp=0
chardevs=0

# qemu_place BB:DD.F: QEMU's bus and addr properties for that address.
qemu_place() {
  local bus=$((0x${1%%:*})) place="addr=${1#*:}"
  if [ "$bus" -ne 0 ]; then
    if [ -z "${bus_ids[$bus]:-}" ]; then
      echo "$setup: no bridge before $1 has bus $bus behind it" >&2
      exit 2
    fi
    place="bus=${bus_ids[$bus]},$place"
  fi
  echo "$place"
}

qemu_machine=pc
while read -r kind rest || [ -n "$kind" ]; do
  case "$kind" in ''|'#'*) continue ;; esac
  read -r -a f <<< "$rest"
  case "$kind" in
    machine)
      case "${f[0]}" in pc|q35) qemu_machine="${f[0]}" ;;
        *) echo "$setup: unknown machine '${f[0]}' (pc or q35)"; exit 2 ;; esac ;;
    bridge)
      a=$(full_address "${f[0]}")
      case "${f[1]}" in pci-bridge|pcie-root-port|pcie-pci-bridge) ;;
        *) echo "$setup: unknown bridge '${f[1]}'"; exit 2 ;; esac
      bridges+=("$a ${f[1]} ${f[2]}")
      place=$(qemu_place "$a")
      id="bus${f[2]}"
      case "${f[1]}" in
        pci-bridge) props="pci-bridge,id=$id,chassis_nr=${f[2]},$place" ;;
        pcie-root-port) props="pcie-root-port,id=$id,chassis=${f[2]},$place" ;;
        pcie-pci-bridge) props="pcie-pci-bridge,id=$id,$place" ;;
      esac
      qemu_args+=(-device "$props")
      bus_ids[${f[2]}]="$id" ;;
    device)
      a=$(full_address "${f[0]}")
      f[0]="$a"
      devices+=("${f[*]}")
      uarts[$a]="${f[*]:2}"
      models[$a]="${f[1]}"
      slot_count[${a%.*}]=$(( ${slot_count[${a%.*}]:-0} + 1 )) ;;
    *) card_setup_line "$kind" "${f[@]}" || { echo "$setup: unknown line '$kind $rest'"; exit 2; } ;;
  esac
done < "$setup"

for d in "${devices[@]}"; do
  read -r -a f <<< "$d"
  addr=${f[0]} model=${f[1]}
  props="$model,$(qemu_place "$addr")"
  [ "${slot_count[${addr%.*}]}" -gt 1 ] && [ "${addr#*.}" = 0 ] && props+=",multifunction=on"
  k=0
  for backend in "${f[@]:2}"; do
    k=$((k + 1))
    id="c$chardevs"
    case "$backend" in
      udp)
        port=$((udp_base + chardevs))
        has_udp=1
        qemu_args+=(-chardev "udp,id=$id,host=127.0.0.1,port=$port,localaddr=127.0.0.1,localport=$port") ;;
      null) qemu_args+=(-chardev "null,id=$id") ;;
      *) echo "$setup: unknown back end '$backend'"; exit 2 ;;
    esac
    if [ "$model" = pci-serial ]; then props+=",chardev=$id"; else props+=",chardev$k=$id"; fi
    chardevs=$((chardevs + 1))
  done
  qemu_args+=(-device "$props")
done

QEMU_MACHINE="$qemu_machine"

make_shim

# ---- running ---------------------------------------------------------------

# KVM is usable when /dev/kvm opens and a boot under it ends (asked once).
kvm_state=""
kvm_usable() {
  if [ -z "$kvm_state" ]; then
    kvm_state=no
    if [ -r /dev/kvm ] && [ -w /dev/kvm ]; then
      QEMU_SHIM="" QEMU_SECOND=""
      qemu_disk "$stub" "$cardstat" " state" - "$work/kvm.img"
      [ "$(qemu_run "$qemu" "$work/kvm.img" "$work/kvm.out" -accel kvm)" = 0 ] && kvm_state=yes
    fi
  fi
  [ "$kvm_state" = yes ]
}

# boot OUT ACCEL PROGRAM TAIL FILE|- [ARG...]: one boot, PROGRAM and then
# CARDSTAT.COM state, with ARG added to QEMU's command line. Sets
# first_status, and writes OUT.first (the program's output) and OUT.state.
boot() {
  local out="$1" accel="$2" program="$3" tail="$4" file="$5"
  shift 5
  local disk="$work/disk.img" status cut
  QEMU_SHIM="$shim" QEMU_SECOND="$cardstat state"
  qemu_disk "$stub" "$program" "$tail" "$file" "$disk"
  status=$(qemu_run "$qemu" "$disk" "$out" -accel "$accel" "${qemu_args[@]}" "$@")
  # The stub marks the end of the first program by a NUL and its status.
  cut=$(grep -obUaP '\x00' "$out" | head -1 | cut -d: -f1 || true)
  if [ -z "$cut" ] || [ "$status" != 0 ]; then
    first_status="no-end-mark (QEMU: $status)"
    head -c 2000 "$out" > "$out.first"
    : > "$out.state"
    return
  fi
  head -c "$cut" "$out" > "$out.first"
  first_status=$(od -An -tu1 -j $((cut + 1)) -N1 "$out" | tr -d ' ')
  tail -c +$((cut + 3)) "$out" > "$out.state"
}

# ---- the machine -----------------------------------------------------------

QEMU_BDA=""
boot "$work/gen.out" tcg "$cardstat" " dump" -
if [ "$first_status" != 0 ]; then
  echo "FAIL: CARDSTAT dump on the set-up (status $first_status)"
  cat "$work/gen.out.first" | head -20
  echo "0 passed, 1 failed"
  exit 1
fi
# The dump's first line is the last bus of the PCI BIOS installation check.
if ! read_dump "$work/gen.out.first" "$work/gen.out.state"; then
  echo "0 passed, 1 failed"
  exit 1
fi

# SeaBIOS must have numbered the buses as the set-up says: each bridge at
# its address with its secondary bus, each card function where it is named.
setup_errors=()
for b in "${bridges[@]}"; do
  read -r -a f <<< "$b"
  secondary=$(config_byte "${f[0]}" $((0x19)))
  secondary=${secondary:+$((0x$secondary))}
  [ "${secondary:-none}" = "${f[2]}" ] ||
    setup_errors+=("bridge ${f[0]}: secondary bus ${secondary:-none} in the dump, ${f[2]} in the set-up")
done
mapfile -t -O ${#setup_errors[@]} setup_errors < <(card_errors)
if [ ${#setup_errors[@]} -gt 0 ]; then
  printf 'FAIL: %s\n' "${setup_errors[@]}"
  grep ' function$' "$dump" || true
  echo "0 passed, 1 failed"
  exit 1
fi

# The BIOS listed the card's ports after its own COM1 ("bda card"), or the
# stub writes the set-up's words.
apply_bda_mode

# Bytes the I/O BAR of a QEMU serial device decodes: 8 per UART. QEMU keeps
# the address bits below that size at 0 whatever is written.
bar_size() {
  case "${models[$1]}" in
    pci-serial) echo 8 ;;
    pci-serial-2x) echo 16 ;;
    pci-serial-4x) echo 32 ;;
    *) echo 0 ;;
  esac
}

# card_keys CARD-WORDS...: bar_sizes, and a port model per QEMU UART.
card_keys() {
  local f=("$@") members sizes m i k backend
  members=("${f[@]:3}")
  [ ${#members[@]} -gt 0 ] || members=("${f[0]}")
  sizes=""
  for m in "${members[@]}"; do sizes+="${sizes:+, }$(bar_size "$m")"; done
  echo "bar_sizes = [$sizes]"
  for ((i = 0; i < ${#members[@]}; i++)); do
    k=0
    for backend in ${uarts[${members[i]}]}; do
      echo "[[function.port]]"
      if [ ${#f[@]} -gt 3 ]; then echo "bar = $i"; else echo "bar = 0"; fi
      echo "offset = $((8 * k))"
      echo "kind = \"uart\""
      if [ "$backend" = udp ]; then
        echo "plug = \"loopback\""
        echo "stuck_dsr = true"
      fi
      k=$((k + 1))
    done
  done
}

machine="$work/machine.toml"
write_machine "$machine" "QEMU set-up $(basename "$setup"), made by qemu_card_check.sh"
[ -n "${QEMU_CARD_KEEP:-}" ] && cp "$machine" "$dump" "$QEMU_CARD_KEEP/"

# ---- the cases -------------------------------------------------------------

passed=0
failed=0
skipped=0
hung=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }

# UART register accesses, one line each: "write REG VALUE" or "read REG"
# (read values left out: polls are timing, and QEMU's modem status reads
# 0xB0 where the model reads DSR alone), runs of equal lines as one (the
# number of line status polls until data is ready is timing too), from the
# self-test's first access on (SeaBIOS probes the PC's own COM1 at boot).
uart_accesses() {
  awk '{ if ($1 == "read") print $1, $2; else print $1, $2, toupper($3) }' |
    uniq | sed -n '/^write 3 80$/,$p'
}
qemu_uart_accesses() {  # QEMU's serial_read/serial_write trace
  sed -n 's/^serial_[a-z]* \(read\|write\) addr 0x0\([0-7]\) val 0x\(..\)$/\1 \2 \3/p' "$1" |
    uart_accesses
}
# tarvokin-sim --trace: UART registers by port & 7, of the accesses that
# reached a device (an "io none" line follows one that did not, such as one
# at a port the bridges in front of the card do not pass).
sim_uart_accesses() {
  awk 'function flush() { if (pending != "") print pending; pending = "" }
    $1 == "io" && $2 == "none" { pending = ""; next }
    $1 == "io" {
      flush()
      d = index("0123456789ABCDEF", toupper(substr($3, length($3)))) - 1
      if ($2 == "out") pending = "write " d % 8 " " substr($5, 3); else pending = "read " d % 8
    }
    END { flush() }' "$1" | uart_accesses
}

started=$SECONDS
while IFS= read -r text || [ -n "$text" ]; do
  case "$text" in ''|'#'*) continue ;; esac
  base_file="$(echo "${text%%|*}" | tr -d ' \t')"
  words="${text#*|}"
  IFS=$' \t' read -r -a argv <<< "$words"
  label="[$base_file]$words"
  accel=tcg
  if [ "$has_udp" = 1 ]; then
    for w in "${argv[@]}"; do
      case "${w,,}" in -t|-test) accel=kvm ;; esac
    done
  fi
  if [ "$accel" = kvm ] && ! kvm_usable; then
    echo "SKIP: $label: its self-test verdict needs KVM (no usable /dev/kvm)"
    skipped=$((skipped + 1))
    continue
  fi
  file=-
  [ "$base_file" = "-" ] || file="$here/base_files/$base_file"
  rm -f "$work/trace.log"
  boot "$work/dos.out" "$accel" "$com" "$words" "$file" \
    -trace serial_read -trace serial_write -D "$work/trace.log"
  case "$first_status" in no-end-mark*) hung=$((hung + 1)) ;; esac
  sim_run "$machine" "$base_file" "$words" --trace 2> "$work/sim.trace"
  if run_differs "$label ($accel)" QEMU "$work/dos.out.first" "$first_status" "$work/dos.out.state"; then
    failed=$((failed + 1))
  elif ! cmp -s <(sim_uart_accesses "$work/sim.trace") <(qemu_uart_accesses "$work/trace.log"); then
    fail "$label ($accel): UART register accesses differ"
    diff <(sim_uart_accesses "$work/sim.trace") <(qemu_uart_accesses "$work/trace.log") | head -20 || true
  else
    passed=$((passed + 1))
  fi
  if [ -n "${QEMU_CARD_KEEP:-}" ]; then
    case_number=$((passed + failed))
    for f in dos.out.first dos.out.state sim.out sim.state sim.trace trace.log; do
      [ -f "$work/$f" ] && cp "$work/$f" "$QEMU_CARD_KEEP/case$case_number.$f"
    done
  fi
  if [ "$hung" -ge 3 ]; then
    echo "three runs did not end: giving up"
    break
  fi
done < "$cases_file"

echo "$(basename "$setup"): $((SECONDS - started)) s for the cases, $skipped skipped"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] || exit 1
[ "$passed" -gt 0 ] || exit "$QEMU_SKIP"
