#!/usr/bin/env bash
# Runs the whole test suite: installs what is missing, builds the host
# programs, TARVOKIN.COM and the tests, runs them; then builds the host
# programs again under ASan + UBSan and runs the host tests there too; then
# builds the fuzz targets (clang++, libFuzzer) and runs each a fixed number of
# times on its seeds (a smoke; the long campaign is bench/fuzz_campaign.sh).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
"$here/scripts/install-deps.sh"

cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$here/build" -j"$jobs"
(cd "$here/build" && ctest --output-on-failure -j"$jobs")

cmake -S "$here" -B "$here/build-asan" -DCMAKE_BUILD_TYPE=Debug -DTARVOKIN_SANITIZE=ON \
  -DTARVOKIN_DOS=OFF >/dev/null
cmake --build "$here/build-asan" -j"$jobs"
(cd "$here/build-asan" && ctest --output-on-failure -j"$jobs")

source "$here/fuzz/fuzz_lib.sh"
fuzz_build
smoke="$(mktemp -d)"
trap 'rm -rf "$smoke"' EXIT
for target in "${fuzz_targets[@]}"; do
  echo "fuzz smoke: $target"
  fuzz_run "$target" "$smoke/$target" -runs=10000 -seed=1 2>&1 | tail -2
done
