#!/usr/bin/env bash
# The sample VLCONFIG.CFG against what README.TXT says it does:
#   sample_base_file.sh TARVOKIN-SIM README_TXT_IN VLCONFIG.CFG FIXTURES
# README.TXT's section "The custom base file" shows two final lists of
# "TARVOKIN -add -file" with the sample: first on a PC whose BIOS lists its
# own COM1 and LPT1 (FIXTURES/sample-onboard-ports.toml), then on a PC whose
# BIOS lists no port (FIXTURES/sample-no-onboard-ports.toml). Each must be
# the simulator's final list on that machine, with the sample as the base
# file, line for line (trailing blanks aside).
set -uo pipefail
sim="$(realpath "$1")"
readme="$2"
sample="$3"
fixtures="$(realpath "$4")"
separator="=========================="

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The installer opens vlconfig.cfg; the simulator's file names are the
# host's, and so case-sensitive.
cp "$sample" "$work/vlconfig.cfg"

# The final lists README.TXT shows in the custom base file section, each
# from one separator line to the next, without their indent: list N is
# written to $work/readme-N.
tr -d '\r' <"$readme" | awk -v sep="$separator" -v out="$work/readme-" '
  /^-+$/ { heading = previous }
  { previous = $0 }
  heading != "The custom base file" { next }
  {
    line = $0
    sub(/^  /, "", line)
    sub(/[ \t]+$/, "", line)
  }
  line == sep {
    if (!inside) { n++; inside = 1 }
    else { inside = 0; print line > (out n); next }
  }
  inside { print line > (out n) }'

fail=0
n=0
for machine in sample-onboard-ports sample-no-onboard-ports; do
  n=$((n + 1))
  if [ ! -f "$work/readme-$n" ]; then
    echo "$readme: final list $n (for $machine.toml) not found in \"The custom base file\""
    fail=1
    continue
  fi
  if ! (cd "$work" && "$sim" --check-invariants --machine "$fixtures/$machine.toml" -- -add -file) \
    >"$work/out-$n.txt"; then
    echo "$machine: the simulator failed:"
    cat "$work/out-$n.txt"
    fail=1
    continue
  fi
  tr -d '\r' <"$work/out-$n.txt" | sed 's/[ \t]*$//' |
    awk -v sep="$separator" '$0 == sep { count++ } count { print } count == 2 { exit }' \
      >"$work/sim-$n"
  if ! diff -u --label "README.TXT, list $n" --label "$machine: -add -file with the sample" \
    "$work/readme-$n" "$work/sim-$n"; then
    fail=1
  fi
done
[ $fail = 0 ] && echo "README.TXT shows what the sample VLCONFIG.CFG does on both PCs"
exit $fail
