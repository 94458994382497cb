#!/usr/bin/env bash
# Keeps the manual page tarvokin-sim(1) well-formed and true to the program:
# - groff renders it without a warning (-ww), and man -l renders it;
# - every option that `tarvokin-sim --help` lists is in its SYNOPSIS and its
#   OPTIONS, and the SYNOPSIS names no option the program lacks;
# - section 1 of the machine file reference shows every option in its
#   synopsis;
# - every word of the installer's usage text (as `tarvokin-sim -- -v -h`
#   prints it) is in its INSTALLER WORDS;
# - `cmake --install` puts it, compressed, in man1 of the manual folder.
#
# Usage: man_page.sh SIM PAGE DOC BUILD_DIR MANDIR
set -uo pipefail
sim="$1"
page="$2"
doc="$3"
build="$4"
mandir="$5"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail=0
problem() {
  echo "$page: $*"
  fail=1
}

# groff's own check: every warning, no output.
if ! groff -man -ww -z "$page" 2>"$work/groff.err" || [ -s "$work/groff.err" ]; then
  problem "groff -man -ww warns:"
  sed 's/^/    /' "$work/groff.err"
fi
if ! MANWIDTH=80 man -l "$page" >"$work/man.txt" 2>"$work/man.err" </dev/null ||
  ! grep -q '^SYNOPSIS' "$work/man.txt"; then
  problem "man -l does not render it:"
  sed 's/^/    /' "$work/man.err"
fi

# The page as plain text on long lines, unhyphenated, for the word checks.
groff -man -Tascii -P-cbou -rLL=300n -rHY=0 "$page" 2>/dev/null >"$work/page.txt"
section() {  # section NAME: the rendered text of section NAME
  awk -v name="$1" '/^[A-Z][A-Z ]*$/ { on = ($0 == name); next } on' "$work/page.txt"
}
section SYNOPSIS >"$work/synopsis.txt"
section OPTIONS >"$work/options.txt"
section "INSTALLER WORDS" >"$work/words.txt"
# Options as whole words: "--save" is not found in "--saved".
has_option() {  # has_option OPTION FILE
  grep -qE -- "(^|[^a-z-])$1([^a-z-]|\$)" "$2"
}

help_options="$("$sim" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u)"
if [ -z "$help_options" ]; then
  problem "$sim --help lists no option"
fi
doc_synopsis="$(awk '/^## 1\. / { on = 1; next } on && /^\| Option \|/ { exit } on' "$doc")"
printf '%s\n' "$doc_synopsis" >"$work/doc-synopsis.txt"
for option in $help_options; do
  has_option "$option" "$work/synopsis.txt" || problem "SYNOPSIS lacks $option (--help lists it)"
  has_option "$option" "$work/options.txt" || problem "OPTIONS lacks $option (--help lists it)"
  if ! has_option "$option" "$work/doc-synopsis.txt"; then
    echo "$doc: the synopsis of section 1 lacks $option (--help lists it)"
    fail=1
  fi
done
for option in $(grep -oE -- '--[a-z][a-z-]*' "$work/synopsis.txt" | sort -u); do
  grep -qxF -- "$option" <<<"$help_options" || problem "SYNOPSIS names $option, which --help lacks"
done

words="$("$sim" -- -v -h | tr -d '\r' | grep -oE -- '-[a-z]\[[a-z]+\]' | sort -u)"
if [ -z "$words" ]; then
  problem "the installer's usage text (tarvokin-sim -- -v -h) shows no word"
fi
for word in $words; do
  grep -qF -- "$word" "$work/words.txt" || problem "INSTALLER WORDS lacks $word (the installer's usage text has it)"
done

# The install rule.
if cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1; then
  installed="$work/prefix/$mandir/man1/tarvokin-sim.1.gz"
  gzip -dc "$installed" 2>/dev/null | cmp -s "$page" - ||
    problem "cmake --install does not put it, compressed, at $mandir/man1/tarvokin-sim.1.gz"
else
  problem "cmake --install failed:"
  sed 's/^/    /' "$work/install.log"
fi

[ $fail = 0 ] && echo "$(wc -w <<<"$help_options") options and $(wc -w <<<"$words") installer words checked"
exit $fail
