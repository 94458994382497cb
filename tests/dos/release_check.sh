#!/usr/bin/env bash
# The release floppy image and zip: both hold exactly TARVOKIN.COM (the
# program as built), README.TXT (as configured from README.TXT.in) and
# VLCONFIG.CFG (the sample of the sources); the two text files are DOS text
# (CR LF, nothing wider than 80 columns), the README names every option,
# the sample base file reads as exactly 28 numbers; and DOSBox mounts the
# image as a floppy and runs the program from it, with the sample.
# Usage: IMAGE ZIP TARVOKIN.COM RTCHECK-REFERENCE TARVOKIN-SIM DOSBOX README SAMPLE
set -euo pipefail
image="$1"
zip_file="$2"
com="$3"
reference="$4"
sim="$5"
dosbox="$6"
readme="$7"
sample="$8"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/dosbox_lib.sh"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
check() {  # check DESCRIPTION COMMAND...
  local what="$1"
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    echo "FAIL: $what"
    failed=$((failed + 1))
  fi
}

not_grep() {  # not_grep WORD FILE: FILE does not hold WORD (and exists)
  [ -f "$2" ] && ! grep -q -- "$1" "$2"
}

expected=$'README.TXT\nTARVOKIN.COM\nVLCONFIG.CFG'
listing="$(mdir -b -i "$image" :: | sed 's|^::/||' | sort)"
check "image lists the three files (got: $listing)" [ "$listing" = "$expected" ]
zip_listing="$(zipinfo -1 "$zip_file" | sort)"
check "zip lists the three files (got: $zip_listing)" [ "$zip_listing" = "$expected" ]

mkdir -p "$work/image" "$work/zip"
mcopy -n -i "$image" ::TARVOKIN.COM ::README.TXT ::VLCONFIG.CFG "$work/image/"
unzip -q "$zip_file" -d "$work/zip"
for name in TARVOKIN.COM README.TXT VLCONFIG.CFG; do
  check "$name is the same in the image and the zip" cmp -s "$work/image/$name" "$work/zip/$name"
done
check "TARVOKIN.COM in the image is the one built" cmp -s "$work/image/TARVOKIN.COM" "$com"
check "README.TXT in the image is the one configured" cmp -s "$work/image/README.TXT" "$readme"
check "VLCONFIG.CFG in the image is the sample of the sources" \
  cmp -s "$work/image/VLCONFIG.CFG" "$sample"

dos_text() {  # every line ends in CR LF, the last one too; at most 80 columns
  local file="$1"
  [ -s "$file" ] || { echo "$file is empty"; return 1; }
  [ "$(tail -c 2 "$file" | od -An -c | tr -d ' ')" = '\r\n' ] || { echo "$file: no CR LF at the end"; return 1; }
  local bad
  bad="$(LC_ALL=C awk '!/\r$/ { print FILENAME ":" FNR ": no CR LF" }
        { line = $0; sub(/\r$/, "", line) }
        line ~ /\r/ { print FILENAME ":" FNR ": lone CR" }
        length(line) > 80 { print FILENAME ":" FNR ": " length(line) " columns" }
        line ~ /[^ -~]/ { print FILENAME ":" FNR ": not printable ASCII" }' "$file")"
  [ -z "$bad" ] || { echo "$bad"; return 1; }
}
check "README.TXT is DOS text within 80 columns" dos_text "$work/image/README.TXT"
check "VLCONFIG.CFG is DOS text within 80 columns" dos_text "$work/image/VLCONFIG.CFG"

for word in -add -config: -delete -remap -file -silent -test -unused -verbose -help; do
  check "README.TXT describes $word" grep -q -- "$word" "$work/image/README.TXT"
done
for signal in TX RX DTR DSR RI RTS CTS DCD nStrobe Select nAutoFd PError nInit nAck nSelectIn Busy; do
  check "README.TXT wires $signal" grep -qw -- "$signal" "$work/image/README.TXT"
done

scan="$(cd "$work/image" && "$reference" scan VLCONFIG.CFG | tail -n 1 | tr -d '\r')"
check "the sample VLCONFIG.CFG holds 28 numbers (read: $scan)" [ "$scan" = "28 numbers" ]

# The image as a floppy in DOSBox, the program run from it with the floppy
# as the current drive, so that -f reads the sample VLCONFIG.CFG there; the
# simulator finds it in the image's folder whatever the case of its name.
if command -v "$dosbox" >/dev/null 2>&1; then
  mkdir -p "$work/dos"
  cp "$image" "$work/dos/TARVOKIN.IMG"
  printf '%s\r\n' "@echo off" "imgmount a TARVOKIN.IMG -t floppy" \
    "A:" "TARVOKIN -a -f > C:\\FLOPPY.TXT" "C:" "exit" > "$work/dos/RUN.BAT"
  dosbox_run "$dosbox" "$work/dos" RUN.BAT
  (cd "$work/image" && "$sim" --machine "$here/dosbox-pc.toml" -- -a -f) > "$work/sim.txt"
  check "DOSBox runs TARVOKIN.COM from the image, as the simulator does" \
    cmp -s "$work/dos/FLOPPY.TXT" "$work/sim.txt"
  check "TARVOKIN -a -f from the image reads the sample without an error" \
    not_grep Error "$work/dos/FLOPPY.TXT"
else
  echo "note: $dosbox not found, the image was not run"
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
