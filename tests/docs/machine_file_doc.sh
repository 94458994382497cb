#!/usr/bin/env bash
# Keeps docs/machine-files.md true to the machine file loader.
#
#   machine_file_doc.sh examples SIM DOC EXAMPLES_DIR
#     Every ```toml block of DOC is a complete machine file: each is written to
#     a fresh folder that also holds a copy of every file of EXAMPLES_DIR (so a
#     block names a sample dump by its bare file name, as a machine file saved
#     beside it would), and `SIM --machine FILE` must load it and run the
#     installer without options: exit status 0, nothing on standard error.
#     Deliberately partial blocks use another fence (```toml-fragment).
#
#   machine_file_doc.sh outputs SIM DOC EXAMPLES_DIR
#     The files the page shows as a run's results are what the simulator
#     writes. An HTML comment on the line before a fenced block says what the
#     block is:
#       <!-- name: first.toml -->                 the block is the machine file first.toml
#       <!-- saved: first.toml -- -add -remap --> the block is, byte for byte, what
#                                                 --save writes after that run
#       <!-- state: first.toml -- -add -remap --> the block is the state file of that
#                                                 run, blanks aside; keys that the real
#                                                 file has after the shown ones are allowed
#
#   machine_file_doc.sh keys DOC LIST_KEYS
#     Every key the loader accepts (LIST_KEYS, the list-machine-keys program,
#     prints them from the loader's key table) has its own row in a key table
#     of DOC, a line starting "| `key` |".
#
# Failures name the line of DOC they concern.
set -uo pipefail

fail=0

check_examples() {
  local sim="$1" doc="$2" examples="$3"
  tmp="$(mktemp -d)"
  trap 'rm -rf "$tmp"' EXIT
  # One file per block, named after the line of its opening fence.
  awk -v dir="$tmp" '
    /^```toml[ \t]*$/ { if (inside) { print "nested fence at line " NR; exit 1 }
                        inside = 1; start = NR; out = dir "/block-" NR ".toml"
                        printf "" > out; next }
    /^```/ && inside  { inside = 0; close(out); next }
    inside            { print > out }
    END               { if (inside) { print "block opened at line " start " is not closed"; exit 1 } }
  ' "$doc" || { echo "$doc: cannot split the toml examples"; exit 1; }

  local lines
  lines="$(ls "$tmp" | sed -n 's/^block-\([0-9]*\)\.toml$/\1/p' | sort -n)"
  if [ -z "$lines" ]; then
    echo "$doc: no \`\`\`toml example found"
    exit 1
  fi
  local line run status count=0
  for line in $lines; do
    count=$((count + 1))
    run="$tmp/run-$line"
    mkdir "$run"
    cp -R "$examples"/. "$run"/
    cp "$tmp/block-$line.toml" "$run/machine.toml"
    (cd "$run" && "$sim" --machine machine.toml >/dev/null 2>"$run/stderr")
    status=$?
    if [ $status != 0 ] || [ -s "$run/stderr" ]; then
      echo "$doc:$line: the toml example does not load (exit status $status):"
      # The simulator's "machine.toml:N:" is line N of the block: name it
      # by its line in the document.
      awk -v doc="$doc" -v fence="$line" '{
        if (match($0, /^machine\.toml:[0-9]+:/)) {
          n = substr($0, 14, RLENGTH - 14)
          $0 = doc ":" (fence + n) ":" substr($0, RLENGTH + 1)
        }
        print "    " $0
      }' "$run/stderr"
      fail=1
    fi
  done
  echo "$count toml examples checked"
}

check_outputs() {
  local sim="$1" doc="$2" examples="$3"
  tmp="$(mktemp -d)"
  trap 'rm -rf "$tmp"' EXIT
  mkdir "$tmp/run"
  cp -R "$examples"/. "$tmp/run"/
  # manifest: "LINE KIND ARGUMENTS" per annotated block, its text in block-LINE.
  awk -v dir="$tmp" '
    match($0, /^<!-- (name|saved|state): .* -->$/) { note = substr($0, 6, length($0) - 9); next }
    /^```/ && !inside && note != "" { inside = 1; out = dir "/block-" NR; printf "" > out
                                      split(note, part, ": "); print NR, part[1], part[2] > (dir "/manifest")
                                      next }
    /^```/ && inside  { inside = 0; note = ""; close(out); next }
    inside            { print > out; next }
                      { note = "" }
  ' "$doc"
  if [ ! -s "$tmp/manifest" ]; then
    echo "$doc: no annotated block found"
    exit 1
  fi
  local line kind args
  while read -r line kind args; do
    [ "$kind" = name ] && cp "$tmp/block-$line" "$tmp/run/$args"
  done <"$tmp/manifest"
  while read -r line kind args; do
    [ "$kind" = name ] && continue
    local machine words
    machine="${args%% *}"
    read -r -a words <<<"${args#"$machine"}"
    rm -f "$tmp/run/saved.toml" "$tmp/run/state.json"
    case "$kind" in
      saved)
        (cd "$tmp/run" && "$sim" --machine "$machine" --save saved.toml "${words[@]}" >/dev/null)
        if ! cmp -s "$tmp/block-$line" "$tmp/run/saved.toml"; then
          echo "$doc:$line: the saved machine differs from what --save writes:"
          diff "$tmp/block-$line" "$tmp/run/saved.toml" | head -20
          fail=1
        fi ;;
      state)
        (cd "$tmp/run" && "$sim" --machine "$machine" --state state.json "${words[@]}" >/dev/null)
        local shown real
        shown="$(tr -d ' \n' <"$tmp/block-$line")"
        real="$(tr -d ' \n' <"$tmp/run/state.json")"
        if [[ "$real" != "${shown%\}}"* ]]; then
          echo "$doc:$line: the state file differs from what --state writes:"
          echo "    shown: $shown"
          echo "    real:  $real"
          fail=1
        fi ;;
    esac
  done <"$tmp/manifest"
}

check_keys() {
  local doc="$1" list_keys="$2"
  local keys
  keys="$("$list_keys")" || { echo "$list_keys failed"; exit 1; }
  if [ -z "$keys" ]; then
    echo "$list_keys listed no key"
    exit 1
  fi
  echo "$(wc -w <<<"$keys") keys listed by $(basename "$list_keys")"
  local key
  for key in $keys; do
    if ! grep -qE "^\| \`$key\` \|" "$doc"; then
      echo "$doc: the machine file key '$key' has no row \"| \`$key\` |\" in a key table"
      fail=1
    fi
  done
}

case "${1:-}" in
  examples) check_examples "$2" "$3" "$4" ;;
  outputs) check_outputs "$2" "$3" "$4" ;;
  keys) check_keys "$2" "$3" ;;
  *) echo "usage: $0 examples|outputs SIM DOC EXAMPLES_DIR | keys DOC LIST_KEYS"; exit 2 ;;
esac
exit $fail
