#!/usr/bin/env bash
# Runs one golden case: the simulator on the case's machine with the case's
# command line, in the case's folder (so its vlconfig.cfg is the one read).
# Compares standard output byte for byte, the exit status and the state file;
# for a machine file the simulator rejects, its standard error. Every run is
# checked against the run invariants (--check-invariants): a violation is
# reported on standard error and fails the case.
# With TARVOKIN_GOLDEN_UPDATE=1 the expected files are written instead.
#
# A case folder holds:
#   args          the simulator's arguments, one line. A file named after
#                 --machine or --lspci is a path from the repository root
#                 (--machine machines/default.toml); without either, the
#                 folder's own machine.toml is the machine when present
#   stdout        expected standard output
#   state.json    expected machine state after the run (when the run starts)
#   status        expected exit status (0 when absent)
#   stderr        expected standard error (simulator errors only)
#   args2         optional second run on the machine as the first run left it
#                 (saved with --save), expected in stdout2 and state2.json
set -uo pipefail
sim="$1"
case_dir="$2"
repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$case_dir" || exit 1
read -r -a words < args || true

# The simulator's own options name files from the repository root; the run
# itself happens in the case folder, so those paths are rewritten relative to
# it (the same text on every clone, for messages that show the path). Words
# after "--" belong to the installer and pass unchanged.
from_root() {
  case "$1" in
    /*) printf '%s' "$1" ;;
    *) realpath -m --relative-to="$PWD" "$repo_root/$1" ;;
  esac
}
args=()
machine_given=0
installer_words=0
expect_path=0
for word in "${words[@]}"; do
  if [ $installer_words = 1 ]; then
    args+=("$word")
  elif [ $expect_path = 1 ]; then
    args+=("$(from_root "$word")")
    expect_path=0
  else
    case "$word" in
      --) installer_words=1 ;;
      --machine | --lspci) machine_given=1; expect_path=1 ;;
      --machine=* | --lspci=*)
        machine_given=1
        word="${word%%=*}=$(from_root "${word#*=}")" ;;
    esac
    args+=("$word")
  fi
done
machine_args=()
if [ -f machine.toml ] && [ $machine_given = 0 ]; then
  machine_args=(--machine machine.toml)
fi
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
save_args=()
[ -f args2 ] && save_args=(--save "$tmp/saved.toml")
"$sim" --check-invariants "${machine_args[@]}" --state "$tmp/state.json" "${save_args[@]}" "${args[@]}" \
  >"$tmp/stdout" 2>"$tmp/stderr"
echo $? >"$tmp/status"
if [ -f args2 ]; then
  read -r -a args2 < args2 || true
  "$sim" --check-invariants --machine "$tmp/saved.toml" --state "$tmp/state2.json" "${args2[@]}" \
    >"$tmp/stdout2" 2>>"$tmp/stderr"
fi

if [ "${TARVOKIN_GOLDEN_UPDATE:-0}" = 1 ]; then
  cp "$tmp/stdout" stdout
  if [ -f "$tmp/state.json" ]; then cp "$tmp/state.json" state.json; else rm -f state.json; fi
  if [ "$(cat "$tmp/status")" != 0 ]; then cp "$tmp/status" status; else rm -f status; fi
  if [ -s "$tmp/stderr" ]; then cp "$tmp/stderr" stderr; else rm -f stderr; fi
  if [ -f args2 ]; then cp "$tmp/stdout2" stdout2; cp "$tmp/state2.json" state2.json; fi
  exit 0
fi

fail=0
# expect_bytes WHAT EXPECTED ACTUAL: byte-exact comparison, shown as od -c.
expect_bytes() {
  if ! cmp -s "$2" "$3"; then
    echo "$1 differs (expected, then actual):"
    diff <(od -c "$2") <(od -c "$3") | head -40
    fail=1
  fi
}
# expect_text WHAT EXPECTED ACTUAL: comparison of a text file, shown as a diff.
expect_text() {
  if ! cmp -s "$2" "$3"; then
    echo "$1 differs:"
    diff "$2" "$3" | head -40
    fail=1
  fi
}
expected_status=0
[ -f status ] && expected_status="$(cat status)"
if [ "$(cat "$tmp/status")" != "$expected_status" ]; then
  echo "exit status $(cat "$tmp/status"), expected $expected_status"
  fail=1
fi
expect_bytes "standard output" stdout "$tmp/stdout"
[ -f state.json ] && expect_text "state" state.json "$tmp/state.json"
if [ -f args2 ]; then
  expect_bytes "second run's standard output" stdout2 "$tmp/stdout2"
  expect_text "second run's state" state2.json "$tmp/state2.json"
fi
if [ -f stderr ]; then
  expect_text "standard error" stderr "$tmp/stderr"
elif [ -s "$tmp/stderr" ]; then
  echo "unexpected standard error:"
  head -20 "$tmp/stderr"
  fail=1
fi
exit $fail
