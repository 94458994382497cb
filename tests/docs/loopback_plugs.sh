#!/usr/bin/env bash
# docs/loopback-plugs.svg against README.TXT's loopback plug table:
#   loopback_plugs.sh SVG README_TXT_IN
# The picture must be well-formed XML, and for each plug the wires it draws
# (elements with data-pins="A-B" inside the element with
# data-connector="DB-9" or "DB-25") must be exactly the pin pairs README.TXT
# lists: "TX (3) to RX (2)" is the pair 3-2, "DTR (4) to DSR (6) and RI (9)"
# the pairs 4-6 and 4-9. Each joined pin is drawn too (data-pin="N").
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
