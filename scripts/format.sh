#!/usr/bin/env bash
# Formats every C++ file of the repository with .clang-format, in place.
# With --check it changes nothing and fails, listing the files, when any
# file is not formatted.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
if [ "${1:-}" = --check ]; then
  unformatted=()
  for f in "${files[@]}"; do
    clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || unformatted+=("$f")
  done
  if [ ${#unformatted[@]} -gt 0 ]; then
    printf 'not formatted (run scripts/format.sh): %s\n' "${unformatted[@]}"
    exit 1
  fi
  echo "${#files[@]} files formatted"
  exit 0
fi
clang-format -i "${files[@]}"
