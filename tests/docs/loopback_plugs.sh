#!/usr/bin/env bash
# docs/loopback-plugs.svg against README.TXT's loopback plug table:
#   loopback_plugs.sh SVG README_TXT_IN
# The picture must be well-formed XML, and for each plug the wires it draws
# (elements with data-pins="A-B" inside the element with
# data-connector="DB-9" or "DB-25") must be exactly the pin pairs README.TXT
# lists: "TX (3) to RX (2)" is the pair 3-2, "DTR (4) to DSR (6) and RI (9)"
# the pairs 4-6 and 4-9. Each joined pin is drawn too (data-pin="N").
# The rest of README.TXT (the self-test verdicts) must name each wire of the
# table, as "NAME (N) to NAME (M)" with the table's names and pins, and no
# other.
set -uo pipefail
svg="$1"
readme="$2"
fail=0

if ! xmllint --noout "$svg"; then
  echo "$svg is not well-formed XML"
  exit 1
fi

# README.TXT's table: "Serial port (DB-9 pin numbers):" or "Parallel port
# (DB-25 pin numbers):" opens a block of lines "NAME (N) to NAME (M) [and NAME (K)]"
# that ends at a blank line. Prints "CONNECTOR A-B" per pair.
readme_pairs() {
  tr -d '\r' <"$readme" | awk '
    match($0, /\((DB-[0-9]+) pin numbers\):/) {
      connector = substr($0, RSTART + 1, RLENGTH - 15); next }
    /^[ \t]*$/ { connector = ""; next }
    connector != "" {
      line = $0; n = 0
      while (match(line, /\([0-9]+\)/)) {
        pin[++n] = substr(line, RSTART + 1, RLENGTH - 2)
        line = substr(line, RSTART + RLENGTH)
      }
      for (i = 2; i <= n; i++) print connector, pin[1] "-" pin[i]
    }'
}

# The values of one attribute on the elements inside one connector's group.
svg_values() {
  local connector="$1" attribute="$2"
  xmllint --xpath "//*[@data-connector='$connector']//*[@$attribute]/@$attribute" "$svg" \
    2>/dev/null | grep -oE "$attribute=\"[^\"]*\"" | sed -E 's/^[^"]*"(.*)"$/\1/'
}

# Wires as "NAME(N)-NAME(M)", one a line, sorted: those of the table
# (argument "table"), or those the text outside the table names ("text").
readme_wires() {
  tr -d '\r' <"$readme" | awk -v want="$1" '
    # Prints each "NAME (N)" of text, blanks removed, one a line.
    function ends(text) {
      while (match(text, /[A-Za-z]+ +\([0-9]+\)/)) {
        end = substr(text, RSTART, RLENGTH)
        gsub(/ /, "", end)
        found[++count] = end
        text = substr(text, RSTART + RLENGTH)
      }
    }
    /\((DB-[0-9]+) pin numbers\):/ { table = 1; next }
    /^[ \t]*$/ { table = 0 }
    table && want == "table" {
      count = 0
      ends($0)
      for (i = 2; i <= count; i++) print found[1] "-" found[i]
    }
    !table && want == "text" { text = text " " $0 }
    END {
      if (want != "text") exit
      gsub(/[ \t]+/, " ", text)
      while (match(text, /[A-Za-z]+ \([0-9]+\) to [A-Za-z]+ \([0-9]+\)/)) {
        pair = substr(text, RSTART, RLENGTH)
        text = substr(text, RSTART + RLENGTH)
        count = 0
        ends(pair)
        print found[1] "-" found[2]
      }
    }' | sort -u
}

table_wires="$(readme_wires table)"
text_wires="$(readme_wires text)"
if [ "$table_wires" != "$text_wires" ]; then
  echo "$readme: the wires named outside the plug table differ from the table's:"
  diff <(echo "$table_wires") <(echo "$text_wires") | sed -n 's/^< /  not named: /p; s/^> /  not in the table: /p'
  fail=1
fi

expected="$(readme_pairs)"
for connector in DB-9 DB-25; do
  want="$(awk -v c="$connector" '$1 == c { print $2 }' <<<"$expected" | sort)"
  if [ -z "$want" ]; then
    echo "$readme: no $connector pin pairs found in the loopback plug table"
    fail=1
    continue
  fi
  have="$(svg_values "$connector" data-pins | sort)"
  missing="$(comm -23 <(echo "$want") <(echo "$have"))"
  extra="$(comm -13 <(echo "$want") <(echo "$have"))"
  [ -n "$missing" ] && { echo "$svg: $connector lacks the wires" $missing; fail=1; }
  [ -n "$extra" ] && { echo "$svg: $connector has wires README.TXT does not list:" $extra; fail=1; }
  drawn="$(svg_values "$connector" data-pin)"
  for pin in $(tr -- '-' '\n' <<<"$want" | sort -un); do
    grep -qx "$pin" <<<"$drawn" || { echo "$svg: $connector does not draw pin $pin"; fail=1; }
  done
  echo "$connector: $(echo $want)"
done
exit $fail
