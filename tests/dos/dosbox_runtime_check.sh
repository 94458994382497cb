#!/usr/bin/env bash
# RTCHECK.COM (the runtime check program on the DOS runtime) in DOSBox
# against the same program built for the host on the C library: command
# words, every format case, base files scanned number by number, and exit
# statuses seen by IF ERRORLEVEL. Usage: DOSBOX RTCHECK.COM REFERENCE
set -euo pipefail
dosbox="$1"
com="$2"
reference="$3"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/dosbox_lib.sh"
dosbox_require "$dosbox"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
dos="$work/dos"
mkdir -p "$dos" "$work/host"
cp "$com" "$dos/RTCHECK.COM"

batch="$dos/RUN.BAT"
: > "$batch"
line() { printf '%s\r\n' "$*" >> "$batch"; }
line "@echo off"

# Command words: blanks, tabs, upper case, punctuation as DOS passes it.
tab=$'\t'
args_cases=(
  ""
  "-h"
  "  -a   -r  "
  "-a${tab}B${tab}${tab}tab"
  "-C:LPT1=ECP,lpt2=spp ? -?"
  "a b c d e f g h i j k l m n o p q r s t u v w x y z 0 1 2 3 4 5 6 7 8 9"
)
for i in "${!args_cases[@]}"; do
  line "RTCHECK args ${args_cases[$i]} > A$i.TXT"
done

line "RTCHECK format > FORMAT.TXT"

# Base files: hand-made ones, one that crosses the read buffer's edges
# many times, and random ones from the characters that matter.
scan_files=()
add_scan() {
  local name="S${#scan_files[@]}.CFG"
  printf '%b' "$1" > "$dos/$name"
  scan_files+=("$name")
}
add_scan ''
add_scan '3F8 2F8 3E8 2E8 378 278 3BC\r\n'
add_scan '3f8\r\n2f8\r\n0DEF\r\n0def\r\n03F80\r\n12345678\r\n'
add_scan '\t 3F8\t2F8 , 3E8'
add_scan '+3F8 -1 -FFFF 0x3F8 0X12345 -0x1 0xg'
add_scan '1 2 3 4 5 6 7\r\n8'
big=""
for i in $(seq 1 120); do
  big+="$(printf '%X' $((i * 97 % 65536)))"
  big+="$(printf '%*s' $((i % 7 + 1)) '')"
  [ $((i % 9)) -eq 0 ] && big+='\r\n'
done
add_scan "$big"
add_scan "$(printf '%*s' 127 '')3F8$(printf '%*s' 124 '')2F8 0DEF"
RANDOM=4321
alphabet=(0 1 2 3 4 5 6 7 8 9 a b c d e f A B C D E F 0 0 f F ' ' ' ' ' ' '\t' '\r' '\n' x X + - , g)
for f in $(seq 1 16); do
  content=""
  for k in $(seq 1 $((RANDOM % 40))); do
    content+="${alphabet[$((RANDOM % ${#alphabet[@]}))]}"
  done
  add_scan "$content"
done
for name in "${scan_files[@]}"; do
  line "RTCHECK scan $name > ${name%.CFG}.TXT"
done
line "RTCHECK scan NOFILE.CFG > NOFILE.TXT"

# Exit statuses: ERRORLEVEL n holds for a status of n or more. DOSBox's
# shell creates a redirection's file even when the IF fails, so only a
# file with text in it counts.
statuses=(0 1 7 200 255)
for n in "${statuses[@]}"; do
  line "RTCHECK exit $n"
  line "IF ERRORLEVEL $n ECHO at least > E${n}A.TXT"
  line "IF ERRORLEVEL $((n + 1)) ECHO above > E${n}B.TXT"
done
line "ECHO done > DONE.TXT"
line "exit"

dosbox_run "$dosbox" "$dos" RUN.BAT
[ -f "$dos/DONE.TXT" ] || { echo "FAIL: the batch did not run to its end"; exit 1; }

failures=0
compare() {  # compare NAME DOS-FILE: host output in $work/host/NAME
  if ! cmp -s "$work/host/$1" "$2"; then
    echo "FAIL: $1 differs between DOS and the host"
    diff <(od -c "$work/host/$1") <(od -c "$2") | head -20 || true
    failures=$((failures + 1))
  fi
}

cp "$dos"/S*.CFG "$work/host/"
cd "$work/host"
for i in "${!args_cases[@]}"; do
  # shellcheck disable=SC2086  # split into words as DOS does
  "$reference" args ${args_cases[$i]} > "A$i.TXT"
  compare "A$i.TXT" "$dos/A$i.TXT"
done
"$reference" format > FORMAT.TXT
compare FORMAT.TXT "$dos/FORMAT.TXT"
for name in "${scan_files[@]}"; do
  "$reference" scan "$name" > "${name%.CFG}.TXT"
  compare "${name%.CFG}.TXT" "$dos/${name%.CFG}.TXT"
done
"$reference" scan NOFILE.CFG > NOFILE.TXT
compare NOFILE.TXT "$dos/NOFILE.TXT"
for n in "${statuses[@]}"; do
  if [ ! -s "$dos/E${n}A.TXT" ] || { [ "$n" -lt 255 ] && [ -s "$dos/E${n}B.TXT" ]; }; then
    echo "FAIL: exit status $n not seen as ERRORLEVEL $n"
    failures=$((failures + 1))
  fi
done

checked=$(( ${#args_cases[@]} + 1 + ${#scan_files[@]} + 1 + ${#statuses[@]} ))
echo "$((checked - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
