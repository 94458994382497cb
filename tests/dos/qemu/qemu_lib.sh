# Runs one .COM program on QEMU's PC with SeaBIOS, through the boot sector
# of dos_stub.S. Sourced by the QEMU test scripts.
#
# The PC: QEMU's default i440FX machine (or Q35, QEMU_MACHINE) with
# SeaBIOS, its standard VGA, COM1 and LPT1 (no back ends), no network card,
# 16 MiB. qemu-pc.toml describes the i440FX one for the simulator.

QEMU_SKIP=77

qemu_require() {
  if ! command -v "$1" >/dev/null 2>&1; then
    echo "SKIP: $1 not found (scripts/install-deps.sh installs it)"
    exit "$QEMU_SKIP"
  fi
}

# le16 N: N as two little-endian bytes.
le16() {
  printf "\\x$(printf %02x $(($1 & 0xFF)))\\x$(printf %02x $(($1 >> 8 & 0xFF)))"
}

# esc16 N / esc8 N: N as printf escapes, little-endian.
esc8() { printf '\\x%02x' $(($1 & 0xFF)); }
esc16() { esc8 "$1"; esc8 $(($1 >> 8)); }

# put_bytes FILE OFFSET BYTES: writes BYTES (printf escapes) at OFFSET.
put_bytes() {
  printf "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

# pad512 FILE: FILE grown to a whole number of 512-byte sectors.
pad512() {
  truncate -s $(( ( ($(stat -c %s "$1") + 511) / 512) * 512 )) "$1"
}

# The card tests set these before qemu_disk (see dos_stub.S for the header):
#   QEMU_BDA      seven hexadecimal words, COM1-COM4 and LPT1-LPT3, that the
#                 stub writes into the BIOS data area before the program runs
#   QEMU_SECOND   "COM TAIL": a second program run after the first exits
#   QEMU_SHIM     shim entries, one per word group "ADDR DEVICE SUBSYSTEM
#                 [MEMBER...]" separated by ";", all hexadecimal words
#   QEMU_MACHINE  QEMU's machine type for qemu_run: pc (i440FX, the
#                 default) or q35
QEMU_BDA=""
QEMU_SECOND=""
QEMU_SHIM=""
QEMU_MACHINE=pc

# qemu_header HEADER TAIL FILE|- hostile|"": the 512-byte header.
qemu_header() {
  local header="$1" tail="$2" file="$3" hostile="$4" com="$5"
  local file_size=65535 second_com="" second_tail="" offset entry words w
  [ "$file" = "-" ] || file_size=$(stat -c %s "$file")
  { le16 "$(stat -c %s "$com")"; le16 "$file_size"; le16 "${#tail}" | head -c 1
    printf '%s\r' "$tail"; } > "$header"
  truncate -s 512 "$header"
  if [ "$hostile" = hostile ]; then put_bytes "$header" $((0x100)) '\x01'; fi
  if [ -n "$QEMU_BDA" ]; then
    put_bytes "$header" $((0x101)) '\x01'
    offset=$((0x102))
    for w in $QEMU_BDA; do
      put_bytes "$header" "$offset" "$(esc16 $((0x$w)))"
      offset=$((offset + 2))
    done
  fi
  if [ -n "$QEMU_SECOND" ]; then
    second_com="${QEMU_SECOND%% *}"
    second_tail=" ${QEMU_SECOND#* }"
    put_bytes "$header" $((0x110)) "$(esc16 "$(stat -c %s "$second_com")")"
    put_bytes "$header" $((0x112)) "$(esc8 "${#second_tail}")"
    printf '%s\r' "$second_tail" | dd of="$header" bs=1 seek=$((0x113)) conv=notrunc status=none
  fi
  if [ -n "$QEMU_SHIM" ]; then
    local count=0
    offset=$((0x170))
    IFS=';' read -r -a entries <<< "$QEMU_SHIM"
    for entry in "${entries[@]}"; do
      read -r -a words <<< "$entry"
      put_bytes "$header" "$offset" "$(esc16 $((0x${words[0]})))$(esc16 $((0x${words[1]})))$(esc16 $((0x${words[2]})))"
      put_bytes "$header" $((offset + 6)) "$(esc8 $(( ${#words[@]} - 3 )))"
      local k
      for ((k = 3; k < ${#words[@]}; k++)); do
        put_bytes "$header" $((offset + 8 + 2 * (k - 3))) "$(esc16 $((0x${words[k]})))"
      done
      offset=$((offset + 16))
      count=$((count + 1))
    done
    put_bytes "$header" $((0x160)) "$(esc8 $count)"
  fi
}

# qemu_disk STUB COM TAIL FILE|- DISK [hostile]: a disk that runs COM with
# the command tail TAIL (blanks and tabs as given), with FILE as the one file
# DOS can open; "hostile" junks the upper register halves after each BIOS
# PCI call (see dos_stub.S).
qemu_disk() {
  local stub="$1" com="$2" tail="$3" file="$4" disk="$5" hostile="${6:-}"
  local header
  header="$(mktemp)"
  qemu_header "$header" "$tail" "$file" "$hostile" "$com"
  cat "$stub" "$header" "$com" > "$disk"
  rm -f "$header"
  pad512 "$disk"
  if [ -n "$QEMU_SECOND" ]; then
    cat "${QEMU_SECOND%% *}" >> "$disk"
    pad512 "$disk"
  fi
  [ "$file" = "-" ] || cat "$file" >> "$disk"
  # The stub loads 126 sectors after its first. The disk is one whole
  # cylinder of 16 heads and 63 sectors: SeaBIOS gives a smaller AHCI disk
  # (Q35) no cylinder and then cannot read its boot sector.
  truncate -s $((16 * 63 * 512)) "$disk"
}

# qemu_run QEMU DISK OUT [ARG...]: boots the disk, with ARG added to QEMU's
# command line; the program's output lands in OUT. Prints the program's exit
# status.
qemu_run() {
  local qemu="$1" disk="$2" out="$3"
  shift 3
  local status=0
  : > "$out"
  timeout -k 5 20 "$qemu" -M "$QEMU_MACHINE" -m 16 -display none -no-reboot -nic none \
    -monitor none -serial null -parallel null \
    -drive "file=$disk,format=raw,if=ide" \
    -debugcon "file:$out" -device isa-debug-exit,iobase=0xf4,iosize=0x04 \
    "$@" > /dev/null 2>&1 || status=$?
  # isa-debug-exit ends QEMU with status (value << 1) | 1.
  if [ $((status & 1)) -eq 1 ] && [ "$status" -lt 256 ] && [ "$status" -ne 253 ]; then
    echo $((status >> 1))
  else
    echo "qemu-failed-$status"
  fi
}

# ---- run lists: many runs in one boot (dos_stub.S) -------------------------
#
#   stub_list_start                      an empty list
#   stub_list_add PROGRAM FILE|- restore|keep TAIL
#                                        a run of PROGRAM with FILE as the
#                                        one file DOS can open and the
#                                        command tail TAIL; "restore" gives
#                                        it the machine as it was before the
#                                        first run, "keep" the one the run
#                                        before it left
#   stub_list_disk STUB DISK [hostile]   the disk (QEMU_BDA and QEMU_SHIM
#                                        as for qemu_disk)
#   stub_list_split OUT DIR              the debug console output of the
#                                        boot into DIR/N.out and DIR/N.status
#                                        for run N (from 1); prints the number
#                                        of runs that ended
stub_list_blobs=()
stub_list_runs=""
stub_list_count=0

stub_list_start() {
  stub_list_blobs=()
  stub_list_runs="$(mktemp)"
  stub_list_count=0
}

# stub_list_blob FILE: FILE's blob number (1 on; blob 0 is the run list).
stub_list_blob() {
  local k
  for k in "${!stub_list_blobs[@]}"; do
    if [ "${stub_list_blobs[k]}" = "$1" ]; then echo $((k + 1)); return; fi
  done
  echo $(( ${#stub_list_blobs[@]} + 1 ))
}

stub_list_add() {
  local program="$1" file="$2" mode="$3" tail="$4" p f=255 flags=0
  p=$(stub_list_blob "$program")
  [ "$p" -le ${#stub_list_blobs[@]} ] || stub_list_blobs+=("$program")
  if [ "$file" != "-" ]; then
    f=$(stub_list_blob "$file")
    [ "$f" -le ${#stub_list_blobs[@]} ] || stub_list_blobs+=("$file")
  fi
  [ "$mode" = restore ] && flags=1
  printf "$(esc8 "$p")$(esc8 "$f")$(esc8 "$flags")$(esc8 "${#tail}")" >> "$stub_list_runs"
  printf '%s\r' "$tail" >> "$stub_list_runs"
  stub_list_count=$((stub_list_count + 1))
}

stub_list_disk() {
  local stub="$1" disk="$2" hostile="${3:-}" header blob k offset sectors
  local blobs=("$stub_list_runs" "${stub_list_blobs[@]}")
  if [ ${#blobs[@]} -gt 31 ]; then
    echo "run list: ${#blobs[@]} blobs, the stub takes 31" >&2
    return 1
  fi
  header="$(mktemp)"
  QEMU_SECOND="" qemu_header "$header" "" - "$hostile" /dev/null
  put_bytes "$header" $((0x1C0)) "$(esc16 "$stub_list_count")"
  offset=$((0x1C2))
  for blob in "${blobs[@]}"; do
    put_bytes "$header" "$offset" "$(esc16 "$(stat -c %s "$blob")")"
    offset=$((offset + 2))
  done
  cat "$stub" "$header" > "$disk"
  rm -f "$header"
  for blob in "${blobs[@]}"; do
    cat "$blob" >> "$disk"
    pad512 "$disk"
  done
  # The stub loads 126 sectors after its first.
  sectors=$(( $(stat -c %s "$disk") / 512 ))
  if [ "$sectors" -gt 127 ]; then
    echo "run list: $sectors sectors on the disk, the stub loads 127" >&2
    return 1
  fi
  truncate -s $((16 * 63 * 512)) "$disk"
}

stub_list_split() {
  local out="$1" dir="$2" marks start n=0 from to
  mapfile -t marks < <(grep -obUaP '\x00' "$out" | cut -d: -f1)
  # The start mark: NUL, 0xFF; whatever the emulator printed comes before.
  start=""
  for ((k = 0; k < ${#marks[@]}; k++)); do
    if [ "$(od -An -tu1 -j $((marks[k] + 1)) -N1 "$out" | tr -d ' ')" = 255 ]; then
      start=$k
      break
    fi
  done
  if [ -n "$start" ]; then
    from=$((marks[start] + 2))
    for ((k = start + 1; k < ${#marks[@]} && n < stub_list_count; k++)); do
      to=${marks[k]}
      [ "$to" -ge "$from" ] || continue  # a status byte of 0
      n=$((n + 1))
      tail -c +$((from + 1)) "$out" | head -c $((to - from)) > "$dir/$n.out"
      od -An -tu1 -j $((to + 1)) -N1 "$out" | tr -d ' ' > "$dir/$n.status"
      from=$((to + 2))
    done
  fi
  echo "$n"
}
