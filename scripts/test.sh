#!/usr/bin/env bash
# Runs the whole test suite: installs what is missing, builds the host
# programs, TARVOKIN.COM and the tests, runs them; then builds the host
# programs again under ASan + UBSan and runs the host tests there too; then
# builds the fuzz targets (clang++, libFuzzer) and runs each a fixed number of
# times on its seeds (a smoke; the long campaign is bench/fuzz_campaign.sh).
#
# Every stage runs, whatever the one before gave. The last line sums up the
# suite: the tests of both ctest runs and the fuzz targets of the smoke,
# passed and failed (a build that fails counts as one failed test; tests
# ctest skipped are counted apart), and each stage's time. The exit status
# is 1 when anything failed.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
"$here/scripts/install-deps.sh"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
skipped=0
stage_times=()

# minutes_seconds SECONDS: the time as 4m01s.
minutes_seconds() {
  printf '%dm%02ds' $(($1 / 60)) $(($1 % 60))
}

# count_ctest LOG STATUS: adds a ctest run's tests to the totals, from its
# summary line ("97% tests passed, 3 tests failed out of 420", which counts
# skipped tests as passed) and its "***Skipped" lines. A run without a
# summary line, or one that ended in failure with none failed, adds one
# failure.
count_ctest() {
  local log="$1" status="$2" summary total failures skips
  summary="$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)" || true
  if [ -z "$summary" ]; then
    echo "test.sh: ctest gave no summary (exit status $status)"
    failed=$((failed + 1))
    return
  fi
  total="$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")"
  failures="$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$summary")"
  skips="$(grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*\*\*\*Skipped' "$log")" || true
  if [ "$status" != 0 ] && [ "$failures" = 0 ]; then
    echo "test.sh: ctest ended with exit status $status"
    failures=1
  fi
  passed=$((passed + total - failures - skips))
  failed=$((failed + failures))
  skipped=$((skipped + skips))
}

# build_and_test STAGE BUILD-DIR CMAKE-OPTION...: configures and builds
# BUILD-DIR, then runs its tests.
build_and_test() {
  local stage="$1" dir="$2" start="$SECONDS" status=0
  shift 2
  if cmake -S "$here" -B "$dir" "$@" >/dev/null && cmake --build "$dir" -j"$jobs"; then
    (cd "$dir" && ctest --output-on-failure -j"$jobs") 2>&1 | tee "$work/ctest.log" || status=$?
    count_ctest "$work/ctest.log" "$status"
  else
    echo "test.sh: $stage: the build failed"
    failed=$((failed + 1))
  fi
  stage_times+=("$stage $(minutes_seconds $((SECONDS - start)))")
}

build_and_test "release build+ctest" "$here/build" -DCMAKE_BUILD_TYPE=Release
build_and_test "asan build+ctest" "$here/build-asan" -DCMAKE_BUILD_TYPE=Debug \
  -DTARVOKIN_SANITIZE=ON -DTARVOKIN_DOS=OFF

# The fuzz smoke: one test per target. The build runs in a shell of its own,
# so that its first failing step ends it.
start="$SECONDS"
source "$here/fuzz/fuzz_lib.sh"
if bash -euo pipefail -c 'source "$1"; fuzz_build' fuzz_build "$here/fuzz/fuzz_lib.sh"; then
  for target in "${fuzz_targets[@]}"; do
    echo "fuzz smoke: $target"
    if fuzz_run "$target" "$work/$target" -runs=10000 -seed=1 >"$work/fuzz.log" 2>&1; then
      tail -2 "$work/fuzz.log"
      passed=$((passed + 1))
    else
      tail -40 "$work/fuzz.log"
      echo "test.sh: fuzz smoke: $target failed"
      failed=$((failed + 1))
    fi
  done
else
  echo "test.sh: fuzz smoke: the build failed"
  failed=$((failed + 1))
fi
stage_times+=("fuzz smoke $(minutes_seconds $((SECONDS - start)))")

times="$(printf '%s, ' "${stage_times[@]}")"
skip_note=""
[ "$skipped" = 0 ] || skip_note=", $skipped skipped"
echo "test.sh: $passed passed, $failed failed$skip_note (${times%, })"
[ "$failed" = 0 ]
