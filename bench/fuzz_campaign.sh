#!/usr/bin/env bash
# A long fuzz campaign: each fuzz target in turn (one process at a time) for
# SECONDS seconds, or until RUNS executions when RUNS is given, on its seeds
# and the corpus of earlier campaigns (build-fuzz/campaign/<target>/).
# Prints, per target, the executions, executions per second, the covered
# edges and the inputs of its corpus; exits non-zero when a target found a crash, a sanitizer report or an
# invariant violation (the input is kept in build-fuzz/campaign/<target>/crashes/).
#   bash bench/fuzz_campaign.sh SECONDS [RUNS [TARGET...]]
set -uo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
source "$here/fuzz/fuzz_lib.sh"
seconds="${1:?usage: fuzz_campaign.sh SECONDS [RUNS [TARGET...]]}"
runs="${2:--1}"
[ $# -gt 2 ] && fuzz_targets=("${@:3}")

fuzz_build >/dev/null
failed=0
results=()
for target in "${fuzz_targets[@]}"; do
  work="$fuzz_build_dir/campaign/$target"
  log="$work/last.log"
  mkdir -p "$work"
  echo "== $target: ${seconds}s" >&2
  fuzz_run "$target" "$work" -max_total_time="$seconds" -runs="$runs" -print_final_stats=1 \
    >"$log" 2>&1
  status=$?
  execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
  speed="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")"
  edges="$(grep -oE 'cov: [0-9]+' "$log" | tail -1 | cut -d' ' -f2)"
  corpus="$(find "$work/corpus" -type f | wc -l)"
  verdict=clean
  if [ $status -ne 0 ]; then
    verdict="FAILED (status $status, see $log)"
    failed=1
  fi
  results+=("$(printf '%-20s %12s %10s %8s %8s  %s' "$target" "${execs:-?}" "${speed:-?}" \
    "${edges:-?}" "$corpus" "$verdict")")
done
printf '%-20s %12s %10s %8s %8s  %s\n' target executions exec/s edges corpus result
printf '%s\n' "${results[@]}"
exit $failed
