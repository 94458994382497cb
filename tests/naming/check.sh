#!/usr/bin/env bash
# Holds the core's naming scheme (README: "Naming"): clang-tidy's
# readability-identifier-naming over every core file and the core headers
# they include. Usage: check.sh ROOT SOURCE...; exit 77 (skipped) without
# clang-tidy.
set -euo pipefail
root="$1"
shift
if ! command -v clang-tidy >/dev/null; then
  echo "clang-tidy is not installed: naming check skipped"
  exit 77
fi
core_dirs='(driver|pci|discovery|ports|hw|textio)'
status=0
output=$(clang-tidy --quiet --config-file="$root/tests/naming/core-naming.yaml" \
  --header-filter="^$root/$core_dirs/" "$@" -- -std=c++17 -ffreestanding -I"$root" 2>&1) \
  || status=$?
# Counts of the suppressed diagnostics of headers outside the core say nothing.
grep -v ' generated\.$' <<<"$output" || true
exit "$status"
