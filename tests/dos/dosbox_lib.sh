# Runs batch files in a headless DOSBox. Sourced by the DOSBox test scripts.
#
# The emulated PC is fixed here, since the machine file dosbox-pc.toml
# describes it: serial ports 1, 2 and 4 (the BIOS data area then lists COM1
# 0x3F8, COM2 0x2F8, COM3 none, COM4 0x2E8), no parallel port, and DOSBox's
# BIOS, which has no PCI BIOS (int 0x1A AX = 0xB101 returns with carry set).

# Exit status that CTest's SKIP_RETURN_CODE turns into a skipped test.
DOSBOX_SKIP=77

# dosbox_require DOSBOX: ends the script as skipped when DOSBox is missing.
dosbox_require() {
  if ! command -v "$1" >/dev/null 2>&1; then
    echo "SKIP: $1 not found (scripts/install-deps.sh installs it)"
    exit "$DOSBOX_SKIP"
  fi
}

# dosbox_run DOSBOX DIR BATCH [TIMEOUT]: mounts DIR as C: and runs C:\BATCH,
# which must end with "exit". Fails when DOSBox does not finish in time.
dosbox_run() {
  local dosbox="$1" dir="$2" batch="$3" limit="${4:-240}"
  local home
  home="$(mktemp -d)"
  cat > "$home/dosbox.conf" <<CONF
[sdl]
output=surface
[dosbox]
machine=svga_s3
memsize=16
[cpu]
core=normal
cputype=auto
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
tandy=off
disney=false
[sblaster]
sbtype=none
[gus]
gus=false
[midi]
mpu401=none
[joystick]
joysticktype=none
[serial]
serial1=dummy
serial2=dummy
serial3=disabled
serial4=dummy
[dos]
xms=true
ems=true
umb=true
[autoexec]
mount c "$dir"
c:
$batch
CONF
  local status=0
  HOME="$home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    timeout -k 5 "$limit" "$dosbox" -conf "$home/dosbox.conf" > "$home/dosbox.log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    echo "DOSBox failed or timed out (status $status); its log:"
    cat "$home/dosbox.log"
  fi
  rm -rf "$home"
  return "$status"
}
