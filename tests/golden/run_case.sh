#!/usr/bin/env bash
# Runs one golden case: the simulator on the case's machine with the case's
# command line, in the case's folder (so its vlconfig.cfg is the one read).
# Compares standard output byte for byte, the exit status and the state file;
# for a machine file the simulator rejects, its standard error.
# With TARVOKIN_GOLDEN_UPDATE=1 the expected files are written instead.
#
# A case folder holds:
#   args          the simulator's arguments, one line (default machine: machine.toml
#                 of the folder when present)
#   stdout        expected standard output
#   state.json    expected machine state after the run (when the run starts)
#   status        expected exit status (0 when absent)
#   stderr        expected standard error (simulator errors only)
#   args2         optional second run on the machine as the first run left it
#                 (saved with --save), expected in stdout2 and state2.json
set -uo pipefail
sim="$1"
case_dir="$2"
cd "$case_dir" || exit 1
read -r -a args < args || true
machine_args=()
if [ -f machine.toml ] && ! printf '%s\n' "${args[@]}" | grep -qx -- '--machine'; then
  machine_args=(--machine machine.toml)
fi
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
save_args=()
[ -f args2 ] && save_args=(--save "$tmp/saved.toml")
"$sim" "${machine_args[@]}" --state "$tmp/state.json" "${save_args[@]}" "${args[@]}" \
  >"$tmp/stdout" 2>"$tmp/stderr"
echo $? >"$tmp/status"
if [ -f args2 ]; then
  read -r -a args2 < args2 || true
  "$sim" --machine "$tmp/saved.toml" --state "$tmp/state2.json" "${args2[@]}" \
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
expected_status=0
[ -f status ] && expected_status="$(cat status)"
if [ "$(cat "$tmp/status")" != "$expected_status" ]; then
  echo "exit status $(cat "$tmp/status"), expected $expected_status"
  fail=1
fi
if ! cmp -s stdout "$tmp/stdout"; then
  echo "standard output differs (expected, then actual):"
  diff <(od -c stdout) <(od -c "$tmp/stdout") | head -40
  fail=1
fi
if [ -f state.json ] && ! cmp -s state.json "$tmp/state.json"; then
  echo "state differs:"
  diff state.json "$tmp/state.json" | head -40
  fail=1
fi
if [ -f args2 ]; then
  if ! cmp -s stdout2 "$tmp/stdout2"; then
    echo "second run's standard output differs:"
    diff <(od -c stdout2) <(od -c "$tmp/stdout2") | head -40
    fail=1
  fi
  if ! cmp -s state2.json "$tmp/state2.json"; then
    echo "second run's state differs:"
    diff state2.json "$tmp/state2.json" | head -40
    fail=1
  fi
fi
if [ -f stderr ]; then
  if ! cmp -s stderr "$tmp/stderr"; then
    echo "standard error differs:"
    diff stderr "$tmp/stderr" | head -20
    fail=1
  fi
elif [ -s "$tmp/stderr" ]; then
  echo "unexpected standard error:"
  head -20 "$tmp/stderr"
  fail=1
fi
exit $fail
