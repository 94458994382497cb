# Boots a disk of qemu/dos_stub.S (made by qemu_lib.sh's run list
# functions) on Bochs with Bochs's own BIOS. Sourced by the Bochs test
# scripts.
#
# The PC: Bochs's i440FX PC with BIOS-bochs-latest and the LGPL VGA BIOS
# (Bochs's ISA VGA), 16 MiB, COM1 (no back end) and LPT1 (no file), the boot
# disk as ata0-master and an empty CD-ROM drive as ata0-slave (without a
# slave the BIOS waits some seconds for one), secondary ATA channel off, no
# sound; plus the set-up's PCI devices. Headless: Debian's
# Bochs has no "nogui" display, so it runs the RFB display, which waits for
# no viewer (timeout=0) and takes the first free TCP port from 5900 on, so
# that runs side by side do not collide; and it starts in its debugger,
# which the command file's "c" sets going. The stub ends Bochs through its
# shutdown port.

BOCHS_SKIP=77
BOCHS_BIOS=/usr/share/bochs/BIOS-bochs-latest
BOCHS_VGA_BIOS=/usr/share/vgabios/vgabios.bin
BOCHS_PCI_SLOTS=""  # the set-up's PCI devices: "slot1=ne2k, slot4=es1370"
BOCHS_PCI=()        # and their bochsrc lines ("ne2k: mac=..., ethmod=null")

# bochs_require BOCHS: skips the test when Bochs or its BIOS images are
# missing.
bochs_require() {
  local what
  for what in "$1" jq; do
    if ! command -v "$what" >/dev/null 2>&1; then
      echo "SKIP: $what not found (scripts/install-deps.sh installs it)"
      exit "$BOCHS_SKIP"
    fi
  done
  for what in "$BOCHS_BIOS" "$BOCHS_VGA_BIOS"; do
    if [ ! -r "$what" ]; then
      echo "SKIP: $what not found (bochsbios, vgabios; scripts/install-deps.sh installs them)"
      exit "$BOCHS_SKIP"
    fi
  done
}

# bochs_run BOCHS DISK OUT SECONDS: boots DISK, at most SECONDS long. OUT
# gets Bochs's standard output: its own banner and debugger lines, and
# among them everything written to the debug console (port 0xE9). Prints
# "shut down" when the stub ended Bochs, otherwise what did: "timeout" or
# Bochs's exit status and the first error or panic of its log ($DISK.log).
bochs_run() {
  local bochs="$1" disk="$2" out="$3" seconds="$4" status=0 line
  {
    echo "config_interface: textconfig"
    echo "display_library: rfb, options=\"timeout=0\""
    echo "romimage: file=$BOCHS_BIOS, options=fastboot"
    echo "vgaromimage: file=$BOCHS_VGA_BIOS"
    echo "megs: 16"
    echo "pci: enabled=1, chipset=i440fx${BOCHS_PCI_SLOTS:+, }${BOCHS_PCI_SLOTS:-}"
    for line in "${BOCHS_PCI[@]}"; do echo "$line"; done
    echo "ata0: enabled=1, ioaddr1=0x1f0, ioaddr2=0x3f0, irq=14"
    echo "ata0-master: type=disk, path=\"$disk\", mode=flat, cylinders=1, heads=16, spt=63"
    echo "ata0-slave: type=cdrom, path=none, status=ejected"
    echo "ata1: enabled=0"
    echo "boot: disk"
    echo "floppy_bootsig_check: disabled=1"
    echo "speaker: enabled=0"
    echo "sound: waveoutdrv=dummy, waveindrv=dummy, midioutdrv=dummy"
    echo "port_e9_hack: enabled=1"
    echo "log: $disk.log"
    echo "panic: action=fatal"
    echo "error: action=report"
    echo "info: action=report"
  } > "$disk.bochsrc"
  echo c > "$disk.commands"
  rm -f "$disk.lock"  # a Bochs that was killed leaves it
  # In the disk's folder: Bochs's null network back end logs there.
  (cd "$(dirname "$disk")" &&
    timeout -k 5 "$seconds" "$bochs" -q -f "$disk.bochsrc" -rc "$disk.commands" \
      < /dev/null > "$out" 2> "$disk.stderr") || status=$?
  if grep -q 'Shutdown port: shutdown requested' "$disk.log" 2>/dev/null; then
    echo "shut down"
  elif [ "$status" = 124 ]; then
    echo "timeout"
  else
    echo "status $status: $(grep -m1 -E '>>PANIC<<|[0-9]e\[' "$disk.log" "$disk.stderr" 2>/dev/null | cut -c1-200)"
  fi
}

# bochs_boot BOCHS STUB DIR LABEL [hostile]: one boot of the run list
# (qemu_lib.sh's stub_list_*), bounded by 30 s and a quarter of a second a
# run: DIR/N.out and DIR/N.status for run N (stub_list_split), a line
# "LABEL: N of M runs in one boot, ..."; sets bochs_runs (the runs that
# ended) and bochs_ended (bochs_run's word).
bochs_boot() {
  local bochs="$1" stub="$2" dir="$3" label="$4" hostile="${5:-}" started=$SECONDS
  stub_list_disk "$stub" "$dir.img" "$hostile"
  bochs_ended=$(bochs_run "$bochs" "$dir.img" "$dir.out" $((30 + stub_list_count / 4)))
  mkdir -p "$dir"
  bochs_runs=$(stub_list_split "$dir.out" "$dir")
  echo "$label: $bochs_runs of $stub_list_count runs in one boot, $((SECONDS - started)) s (Bochs: $bochs_ended)"
}
