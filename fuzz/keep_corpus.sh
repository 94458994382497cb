#!/usr/bin/env bash
# Keeps what the campaigns grew: merges each target's campaign corpus
# (build-fuzz/campaign/<target>/corpus/) with the kept one (fuzz/corpus/<target>/)
# into its minimal subset of the same coverage (libFuzzer's -merge=1), which
# then replaces the kept one. The kept corpora seed every later run.
#   bash fuzz/keep_corpus.sh [TARGET...]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
source "$here/fuzz/fuzz_lib.sh"
[ $# -gt 0 ] && fuzz_targets=("$@")

fuzz_build >/dev/null
for target in "${fuzz_targets[@]}"; do
  kept="$here/fuzz/corpus/$target"
  grown="$fuzz_build_dir/campaign/$target/corpus"
  merged="$(mktemp -d)"
  mkdir -p "$kept" "$grown"
  "$fuzz_build_dir/fuzz/$target" -merge=1 -max_len=1024 -timeout=25 "$merged" "$kept" "$grown" \
    >"$fuzz_build_dir/campaign/$target-merge.log" 2>&1
  rm -rf "$kept"
  mkdir -p "$kept"
  cp "$merged"/* "$kept"/ 2>/dev/null || true
  rm -rf "$merged"
  echo "$target: $(find "$kept" -type f | wc -l) inputs, $(du -sh "$kept" | cut -f1)"
done
