#!/usr/bin/env bash
# Compiles every core file as freestanding 16-bit code and checks that no
# object needs start-up work (static constructors) or headers beyond
# stdint.h, stddef.h and stdarg.h, and that the run state g_Run is the only
# writable data: anything else would outlive ClearRunState.
set -euo pipefail
root="$1"
shift
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
status=0
for source in "$@"; do
  object="$out/$(basename "$source" .cpp).o"
  # -fno-pie as in the DOS build: the 16-bit assembler cannot take PIE relocations.
  if ! g++ -m16 -march=i386 -Os -ffreestanding -fno-exceptions -fno-rtti -fno-pic -fno-pie \
      -fno-asynchronous-unwind-tables -nostdlib -I"$root" -c "$source" -o "$object"; then
    echo "FAIL: $source does not compile freestanding"
    status=1
    continue
  fi
  if objdump -h "$object" | grep -qE '\.(init_array|ctors)'; then
    echo "FAIL: $source needs a static constructor"
    status=1
  fi
  writable=$(nm "$object" | awk '$2 ~ /^[bBdDcC]$/ && $3 != "g_Run" {print $3}')
  if [ -n "$writable" ]; then
    echo "FAIL: $source keeps writable data outside g_Run: $writable"
    status=1
  fi
  headers=$(grep -hoE '^#include <[^>]+>' "$source" "${source%.cpp}.h" 2>/dev/null \
    | grep -vE '<(stdint|stddef|stdarg)\.h>' || true)
  if [ -n "$headers" ]; then
    echo "FAIL: $source includes $headers"
    status=1
  fi
done
[ $status -eq 0 ] && echo "all $# core files compile freestanding"
exit $status
