# Runs one .COM program on QEMU's PC with SeaBIOS, through the boot sector
# of dos_stub.S. Sourced by the QEMU test scripts.
#
# The PC: QEMU's default i440FX machine with SeaBIOS, its standard VGA,
# COM1 and LPT1 (no back ends), no network card, 16 MiB. qemu-pc.toml
# describes it for the simulator.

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

# qemu_disk STUB COM TAIL FILE|- DISK [hostile]: a disk that runs COM with
# the command tail TAIL (blanks and tabs as given), with FILE as the one file
# DOS can open; "hostile" junks the upper register halves after each BIOS
# PCI call (see dos_stub.S).
qemu_disk() {
  local stub="$1" com="$2" tail="$3" file="$4" disk="$5" hostile="${6:-}"
  local com_size file_size=65535 header
  com_size=$(stat -c %s "$com")
  [ "$file" = "-" ] || file_size=$(stat -c %s "$file")
  header="$(mktemp)"
  { le16 "$com_size"; le16 "$file_size"; le16 "${#tail}" | head -c 1
    printf '%s\r' "$tail"; } > "$header"
  truncate -s 256 "$header"
  if [ "$hostile" = hostile ]; then printf '\x01' >> "$header"; fi
  truncate -s 512 "$header"
  cat "$stub" "$header" "$com" > "$disk"
  rm -f "$header"
  truncate -s $(( ( ($(stat -c %s "$disk") + 511) / 512) * 512 )) "$disk"
  [ "$file" = "-" ] || cat "$file" >> "$disk"
  truncate -s $((121 * 512)) "$disk"
}

# qemu_run QEMU DISK OUT: boots the disk; the program's output lands in OUT.
# Prints the program's exit status.
qemu_run() {
  local qemu="$1" disk="$2" out="$3"
  local status=0
  : > "$out"
  timeout -k 5 20 "$qemu" -M pc -m 16 -display none -no-reboot -nic none \
    -monitor none -serial null -parallel null \
    -drive "file=$disk,format=raw,if=ide" \
    -debugcon "file:$out" -device isa-debug-exit,iobase=0xf4,iosize=0x04 \
    > /dev/null 2>&1 || status=$?
  # isa-debug-exit ends QEMU with status (value << 1) | 1.
  if [ $((status & 1)) -eq 1 ] && [ "$status" -lt 256 ] && [ "$status" -ne 253 ]; then
    echo $((status >> 1))
  else
    echo "qemu-failed-$status"
  fi
}
