#!/usr/bin/env bash
# Replays the ```console blocks of a Markdown page and compares what each
# command prints with the page: a line "$ COMMAND" runs COMMAND, the lines
# after it up to the next "$ " line or the end of the block are its expected
# standard output and standard error, interleaved as a terminal shows them.
# The installer's CR LF line ends are compared as LF, since a page holds none.
#
# Commands run one after another in one scratch folder, so a file one command
# saves is there for the next. In that folder `build/tarvokin-sim` is the
# simulator under test and `machines/` the repository's sample machines.
#
# Usage: readme_console.sh PAGE SIMULATOR MACHINES_DIR
set -uo pipefail
page="$1"
sim="$2"
machines="$3"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run/build"
ln -s "$sim" "$work/run/build/tarvokin-sim"
ln -s "$machines" "$work/run/machines"

# Splits the page into numbered commands: cmd-N holds the command, out-N its
# expected output, line-N the page line of the command.
awk -v dir="$work" '
  /^```console$/ { inside = 1; n_open = 0; next }
  inside && /^```$/ { inside = 0; next }
  inside && /^\$ / {
    n++
    printf "%s", substr($0, 3) > (dir "/cmd-" n)
    printf "%d", NR > (dir "/line-" n)
    printf "" > (dir "/out-" n)
    next
  }
  inside && n > 0 { print > (dir "/out-" n) }
  END { print n + 0 > (dir "/count") }
' "$page"

count="$(cat "$work/count")"
if [ "$count" -eq 0 ]; then
  echo "$page: no console blocks"
  exit 1
fi
failed=0
for n in $(seq 1 "$count"); do
  command="$(cat "$work/cmd-$n")"
  (cd "$work/run" && bash -c "$command" 2>&1) | tr -d '\r' > "$work/actual-$n"
  if ! cmp -s "$work/out-$n" "$work/actual-$n"; then
    echo "$page:$(cat "$work/line-$n"): \"$command\" prints otherwise (page, then actual):"
    diff "$work/out-$n" "$work/actual-$n" | head -20
    failed=1
  fi
done
[ $failed = 0 ] && echo "$count commands print what $page shows"
exit $failed
