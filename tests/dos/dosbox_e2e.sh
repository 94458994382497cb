#!/usr/bin/env bash
# TARVOKIN.COM in DOSBox against tarvokin-sim on dosbox-pc.toml, the
# machine file describing DOSBox's PC: every command line of the cases file
# (with its custom base file in place or none) must print the same bytes,
# and give the same exit status (0 or not, as IF ERRORLEVEL 1 tells).
# All cases run in one DOSBox session, from one batch file.
# Usage: DOSBOX TARVOKIN.COM TARVOKIN-SIM MACHINE-FILE CASES-FILE
set -euo pipefail
dosbox="$1"
com="$2"
sim="$3"
machine="$(cd "$(dirname "$4")" && pwd)/$(basename "$4")"
cases_file="$5"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/dosbox_lib.sh"
dosbox_require "$dosbox"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
dos="$work/dos"
mkdir -p "$dos"
cp "$com" "$dos/TARVOKIN.COM"

batch="$dos/RUN.BAT"
line() { printf '%s\r\n' "$*" >> "$batch"; }
printf '@echo off\r\n' > "$batch"

# Base files get short DOS names B0.CFG, B1.CFG, ... in the mounted folder.
declare -A short_name=()
case_files=()
case_words=()
while IFS= read -r text || [ -n "$text" ]; do
  case "$text" in ''|'#'*) continue ;; esac
  base_file="${text%%|*}"
  base_file="$(echo "$base_file" | tr -d ' \t')"
  words="${text#*|}"
  i=${#case_words[@]}
  case_files+=("$base_file")
  case_words+=("$words")
  line "IF EXIST VLCONFIG.CFG DEL VLCONFIG.CFG"
  if [ "$base_file" != "-" ]; then
    if [ -z "${short_name[$base_file]:-}" ]; then
      short_name[$base_file]="B${#short_name[@]}.CFG"
      cp "$here/base_files/$base_file" "$dos/${short_name[$base_file]}"
    fi
    line "COPY ${short_name[$base_file]} VLCONFIG.CFG > NUL"
  fi
  line "TARVOKIN${words} > O$i.TXT"
  line "IF ERRORLEVEL 1 ECHO not 0 > E$i.TXT"
done < "$cases_file"

# Output to NUL: the run must still end normally.
line "TARVOKIN -h > NUL"
line "ECHO done > DONE.TXT"
line "exit"

dosbox_run "$dosbox" "$dos" RUN.BAT
[ -s "$dos/DONE.TXT" ] || { echo "FAIL: the batch did not run to its end"; exit 1; }

passed=0
failed=0
for i in "${!case_words[@]}"; do
  run="$work/sim/$i"
  mkdir -p "$run"
  if [ "${case_files[$i]}" != "-" ]; then
    cp "$here/base_files/${case_files[$i]}" "$run/vlconfig.cfg"
  fi
  IFS=$' \t' read -r -a words <<< "${case_words[$i]}"
  status=0
  (cd "$run" && "$sim" --check-invariants --machine "$machine" -- "${words[@]}") > "$run/out" || status=$?
  label="[${case_files[$i]}]${case_words[$i]}"
  if ! cmp -s "$run/out" "$dos/O$i.TXT"; then
    echo "FAIL: $label: DOSBox and the simulator print different bytes"
    diff <(od -c "$run/out") <(od -c "$dos/O$i.TXT") | head -20 || true
    failed=$((failed + 1))
  elif { [ "$status" -eq 0 ] && [ -s "$dos/E$i.TXT" ]; } \
       || { [ "$status" -ne 0 ] && [ ! -s "$dos/E$i.TXT" ]; }; then
    # DOSBox's shell creates a redirection's file even when the IF fails:
    # only a file with text in it means ERRORLEVEL 1 held.
    echo "FAIL: $label: exit status $status in the simulator, not so in DOSBox"
    failed=$((failed + 1))
  else
    passed=$((passed + 1))
  fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
