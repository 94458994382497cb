#!/usr/bin/env bash
# Keeps the README and the contributor guide true to the tree: every repository path they
# name in backticks (a word with a slash) exists. Build outputs (build*/),
# install paths (bin/, share/, absolute), placeholders (<...>) and test names
# are not repository paths and are passed over; {a,b} names both files.
# Usage: doc_paths.sh ROOT DOCUMENT...
set -euo pipefail
root="$1"
shift
fail=0
checked=0
for doc in "$@"; do
  while read -r path; do
    case "$path" in
      /* | build* | bin/* | share/* | package/* | *'<'*) continue ;;
    esac
    for name in $(eval echo "$path"); do  # expands discovery/card_table.{h,cpp}
      checked=$((checked + 1))
      if [ ! -e "$root/$name" ]; then
        echo "FAIL: $(basename "$doc") names $name, which the tree does not hold"
        fail=1
      fi
    done
  done < <(grep -ohE '`[A-Za-z0-9_.{},/-]+/[A-Za-z0-9_.{},/-]*`' "$doc" | tr -d '`' | sort -u)
done
[ $fail = 0 ] && echo "$checked paths named in $# documents exist"
exit $fail
