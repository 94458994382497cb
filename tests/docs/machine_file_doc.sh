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
#   machine_file_doc.sh keys DOC SIM_SOURCE_DIR
#     Every key the loader accepts has its own row in a key table of DOC, a
#     line starting "| `key` |".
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

# The keys of the machine file. They never change meaning, so this table only
# grows; the keys the loader's source spells as "key"sv literals are added to
# it, so that a key added to the loader is asked for here without an edit.
known_keys=(
  description pci_bios bda function
  present last_bus major minor mechanism carry signature status dump
  com lpt
  address vendor device subsystem_vendor subsystem revision class header_type irq_line
  irq_pin bars config fail_offsets bar_writes port
  bar offset kind plug stuck_dsr no_ri no_dcd no_cts rx_always_ready corrupt_data
  idle_status ecr
)

check_keys() {
  local doc="$1" sim_src="$2"
  local loader_keys
  # The loader: the sources that report unknown keys.
  loader_keys="$(grep -rlF --include='*.cpp' --include='*.h' 'unknown key' "$sim_src" |
    xargs -r grep -ohE '"[a-z_]+"sv' | tr -d '"' | sed 's/sv$//')"
  echo "$(wc -w <<<"$loader_keys") keys found in the loader's source, ${#known_keys[@]} known"
  local key
  for key in $(printf '%s\n' "${known_keys[@]}" $loader_keys | sort -u); do
    if ! grep -qE "^\| \`$key\` \|" "$doc"; then
      echo "$doc: the machine file key '$key' has no row \"| \`$key\` |\" in a key table"
      fail=1
    fi
  done
}

case "${1:-}" in
  examples) check_examples "$2" "$3" "$4" ;;
  keys) check_keys "$2" "$3" ;;
  *) echo "usage: $0 examples SIM DOC EXAMPLES_DIR | keys DOC SIM_SOURCE_DIR"; exit 2 ;;
esac
exit $fail
