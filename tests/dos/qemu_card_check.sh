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

# ---- the set-up ------------------------------------------------------------

# Each UART gets a UDP port of its own that sends to itself.
udp_base=$((20000 + ($$ % 5000) * 8))  # eight apart: room for any set-up here
qemu_args=()
shim=""
bda_mode=""
declare -A uarts       # BB:DD.F -> "udp null ..." (one word per UART)
declare -A models      # BB:DD.F -> QEMU device model
declare -A slot_count  # BB:DD -> number of devices in it
declare -A bus_ids     # bus number -> QEMU id of the bridge whose secondary bus it is
devices=()
bridges=()
cards=()
has_udp=0
chardevs=0

# full_address [BB:]DD.F -> BB:DD.F, lower case, as CARDSTAT prints it.
full_address() {
  local a="${1,,}"
  case "$a" in *:*) ;; *) a="00:$a" ;; esac
  if ! [[ "$a" =~ ^[0-9a-f]{2}:[0-1][0-9a-f]\.[0-7]$ ]]; then
    echo "$setup: bad address '$1' ([BB:]DD.F)" >&2
    exit 2
  fi
  echo "$a"
}
pci_word() {  # BB:DD.F -> PCI address word (BX of a PCI BIOS call), hexadecimal
  local a dev_fn="${1#*:}"
  a=$(( (0x${1%%:*} << 8) | (0x${dev_fn%.*} << 3) | ${dev_fn#*.} ))
  printf '%04X' "$a"
}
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
    card)
      for ((k = 0; k < ${#f[@]}; k++)); do
        [ "$k" = 1 ] || [ "$k" = 2 ] || f[k]=$(full_address "${f[k]}")
      done
      cards+=("${f[*]}") ;;
    bda) bda_mode="${f[*]}" ;;
    *) echo "$setup: unknown line '$kind $rest'"; exit 2 ;;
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

# What the stub's header holds (dos_stub.S: SHIM_MAX, SHIM_ENTRY).
max_cards=5
max_members=4
if [ ${#cards[@]} -gt $max_cards ]; then
  echo "$setup: more than $max_cards cards"; exit 2
fi
for c in "${cards[@]}"; do
  read -r -a f <<< "$c"
  if [ $(( ${#f[@]} - 3 )) -gt $max_members ]; then
    echo "$setup: card ${f[0]} has more than $max_members members"; exit 2
  fi
  entry="$(pci_word "${f[0]}") ${f[1]} ${f[2]}"
  for m in "${f[@]:3}"; do entry+=" $(pci_word "$m")"; done
  shim+="${shim:+;}$entry"
done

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
read -r key last_bus < "$work/gen.out.first" || true
if [ "$key" != last_bus ]; then
  echo "FAIL: CARDSTAT dump does not start with the PCI BIOS's last bus"
  echo "0 passed, 1 failed"
  exit 1
fi
dump="$work/setup.lspci"
tail -n +2 "$work/gen.out.first" > "$dump"
read -r _ com_words < <(grep '^com ' "$work/gen.out.state")
read -r _ lpt_words < <(grep '^lpt ' "$work/gen.out.state")

# config_rows BB:DD.F: that function's rows of the dump.
config_rows() {
  awk -v a="$1" '$1 == a { on = 1; next } /^$/ { on = 0 } on' "$dump"
}
# config_byte BB:DD.F OFFSET: one byte of the dump, hexadecimal.
config_byte() {
  config_rows "$1" | awk -v r="$(printf '%02x:' $(($2 & 0xF0)))" -v o=$(($2 & 0x0F)) \
    '$1 == r { print $(o + 2) }'
}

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
for c in "${cards[@]}"; do
  read -r -a f <<< "$c"
  [ "$(config_byte "${f[0]}" 1)$(config_byte "${f[0]}" 0)" = 6a5c ] ||
    setup_errors+=("card ${f[0]} is not in the dump")
done
if [ ${#setup_errors[@]} -gt 0 ]; then
  printf 'FAIL: %s\n' "${setup_errors[@]}"
  grep ' function$' "$dump" || true
  echo "0 passed, 1 failed"
  exit 1
fi

# bar BB:DD.F N: BAR N of that function in the dump, as a number (BAR N is
# the little-endian double word at configuration offset 0x10 + 4N).
bar() {
  local row=$(( 0x10 + 4 * $2 )) bytes
  bytes=$(config_rows "$1" | awk -v r="$(printf '%02x:' $((row & 0xF0)))" -v o=$(( row & 0x0F )) \
    '$1 == r { print $(o + 5) $(o + 4) $(o + 3) $(o + 2) }')
  echo $((0x$bytes))
}

# The card's serial bases, card by card: BAR0 + 8k of a single-BAR card,
# BAR0 of each member of a composite one.
card_bases() {
  local c f n k
  for c in "${cards[@]}"; do
    read -r -a f <<< "$c"
    n=$(( 0x${f[2]} & 0xF ))
    for ((k = 0; k < n; k++)); do
      if [ ${#f[@]} -gt 3 ]; then
        printf '%X ' $(( $(bar "${f[0]}" "$k") & ~3 ))
      else
        printf '%X ' $(( ($(bar "${f[0]}" 0) & ~3) + 8 * k ))
      fi
    done
  done
}

if [ "$bda_mode" = card ]; then
  # The BIOS listed the card's ports after its own COM1.
  read -r -a listed <<< "$(card_bases)"
  com_words="${com_words%% *}"
  for ((k = 0; k < 3; k++)); do com_words+=" ${listed[k]:-0}"; done
  QEMU_BDA="$com_words $lpt_words"
elif [ -n "$bda_mode" ]; then
  read -r -a words <<< "$bda_mode"
  com_words="${words[*]:0:4}"
  lpt_words="${words[*]:4:3}"
  QEMU_BDA="$bda_mode"
fi

hex_list() { local w out=""; for w in "$@"; do out+="${out:+, }0x$w"; done; echo "$out"; }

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

machine="$work/machine.toml"
{
  echo "description = \"QEMU set-up $(basename "$setup"), made by qemu_card_check.sh\""
  echo "[pci_bios]"
  echo "present = true"
  echo "last_bus = $last_bus"
  echo "dump = \"setup.lspci\""
  echo "[bda]"
  # shellcheck disable=SC2086
  echo "com = [$(hex_list $com_words)]"
  # shellcheck disable=SC2086
  echo "lpt = [$(hex_list $lpt_words)]"
  for c in "${cards[@]}"; do
    read -r -a f <<< "$c"
    echo "[[function]]"
    echo "address = \"${f[0]}\""
    echo "config = \"\"\""
    config_rows "${f[0]}"
    echo "\"\"\""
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
  done
} > "$machine"
[ -n "${QEMU_CARD_KEEP:-}" ] && cp "$machine" "$dump" "$QEMU_CARD_KEEP/"

# ---- the cases -------------------------------------------------------------

passed=0
failed=0
skipped=0
hung=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }

# expected_state STATE.JSON: the sim's state in CARDSTAT's words.
expected_state() {
  # shellcheck disable=SC2046
  printf 'com %04X %04X %04X %04X\n' $(jq -r '.bda.com[]' "$1")
  # shellcheck disable=SC2046
  printf 'lpt %04X %04X %04X\n' $(jq -r '.bda.lpt[]' "$1")
  jq -r '.functions[] | [.address] + (.bars | map(tostring)) | join(" ")' "$1" |
    while read -r address b0 b1 b2 b3 b4 b5; do
      printf '%s bars %08X %08X %08X %08X %08X %08X\n' "$address" "$b0" "$b1" "$b2" "$b3" "$b4" "$b5"
    done
}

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
  run="$work/run"
  rm -rf "$run" "$work/state.json"
  mkdir -p "$run"
  file=-
  if [ "$base_file" != "-" ]; then
    file="$here/base_files/$base_file"
    cp "$file" "$run/vlconfig.cfg"
  fi
  rm -f "$work/trace.log"
  boot "$work/dos.out" "$accel" "$com" "$words" "$file" \
    -trace serial_read -trace serial_write -D "$work/trace.log"
  case "$first_status" in no-end-mark*) hung=$((hung + 1)) ;; esac
  sim_status=0
  (cd "$run" && "$sim" --check-invariants --machine "$machine" --state "$work/state.json" --trace -- "${argv[@]}") \
    > "$work/sim.out" 2> "$work/sim.trace" || sim_status=$?
  : > "$work/sim.state"
  [ -f "$work/state.json" ] && expected_state "$work/state.json" > "$work/sim.state"
  if ! cmp -s "$work/sim.out" "$work/dos.out.first"; then
    fail "$label ($accel): QEMU run and simulator print different bytes (status $first_status)"
    diff <(od -c "$work/sim.out") <(od -c "$work/dos.out.first") | head -20 || true
  elif [ "$first_status" != "$sim_status" ]; then
    fail "$label ($accel): exit status $first_status on QEMU, $sim_status in the simulator"
  elif ! cmp -s "$work/sim.state" "$work/dos.out.state"; then
    fail "$label ($accel): BIOS data area or card BARs differ after the run"
    diff "$work/sim.state" "$work/dos.out.state" || true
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
