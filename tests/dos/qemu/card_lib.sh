# What the card tests on emulated PCs share (qemu_card_check.sh,
# bochs_card_check.sh, bochs_check.sh): the set-up lines for cards and the
# BIOS data area, the identity shim's entries, the simulator's machine made
# from CARDSTAT.COM's output, and the check of one run against the
# simulator. Sourced after qemu_lib.sh.
#
# The caller sets `setup` (the set-up file, for messages) and `work` (a
# folder of its own); the set-up lines fill `cards` and `bda_mode`.

cards=()     # "ADDR DEVICE SUBSYSTEM [MEMBER...]", addresses as full_address
bda_mode=""  # "", "card" or seven hexadecimal words
shim=""      # QEMU_SHIM for the cards

# full_address [BB:]DD.F -> BB:DD.F, lower case, as CARDSTAT prints it.
full_address() {
  local a="${1,,}"
  case "$a" in *:*) ;; *) a="00:$a" ;; esac
  if ! [[ "$a" =~ ^[0-9a-f]{2}:[0-1][0-9a-f]\.[0-7]$ ]]; then
    echo "$setup: bad address '$1' ([BB:]DD.F)" >&2
    exit 2
  fi
  echo "$a"
}
pci_word() {  # BB:DD.F -> PCI address word (BX of a PCI BIOS call), hexadecimal
  local a dev_fn="${1#*:}"
  a=$(( (0x${1%%:*} << 8) | (0x${dev_fn%.*} << 3) | ${dev_fn#*.} ))
  printf '%04X' "$a"
}

# card_setup_line KIND WORD...: a "card" or "bda" line of a set-up file
# (see qemu_card_check.sh); status 1 for any other kind.
card_setup_line() {
  local kind="$1" k
  shift
  local f=("$@")
  case "$kind" in
    card)
      for ((k = 0; k < ${#f[@]}; k++)); do
        [ "$k" = 1 ] || [ "$k" = 2 ] || f[k]=$(full_address "${f[k]}")
      done
      cards+=("${f[*]}") ;;
    bda) bda_mode="${f[*]}" ;;
    *) return 1 ;;
  esac
}

# make_shim: `shim` from `cards`, within what the stub's header holds
# (dos_stub.S: SHIM_MAX, SHIM_ENTRY).
make_shim() {
  local max_cards=5 max_members=4 c f entry m
  if [ ${#cards[@]} -gt $max_cards ]; then
    echo "$setup: more than $max_cards cards"; exit 2
  fi
  shim=""
  for c in "${cards[@]}"; do
    read -r -a f <<< "$c"
    if [ $(( ${#f[@]} - 3 )) -gt $max_members ]; then
      echo "$setup: card ${f[0]} has more than $max_members members"; exit 2
    fi
    entry="$(pci_word "${f[0]}") ${f[1]} ${f[2]}"
    for m in "${f[@]:3}"; do entry+=" $(pci_word "$m")"; done
    shim+="${shim:+;}$entry"
  done
}

# ---- CARDSTAT's output -----------------------------------------------------

# read_dump DUMP-OUTPUT STATE-OUTPUT: CARDSTAT dump's and CARDSTAT state's
# output on the set-up before any run. Sets last_bus, com_words and
# lpt_words and writes the dump to $work/setup.lspci (`dump`); status 1
# (with a FAIL line) when the dump does not start with the last bus.
dump="$work/setup.lspci"
read_dump() {
  local key
  read -r key last_bus < "$1" || true
  if [ "$key" != last_bus ]; then
    echo "FAIL: CARDSTAT dump does not start with the PCI BIOS's last bus"
    return 1
  fi
  tail -n +2 "$1" > "$dump"
  read -r _ com_words < <(grep '^com ' "$2")
  read -r _ lpt_words < <(grep '^lpt ' "$2")
}

# config_rows BB:DD.F: that function's rows of the dump.
config_rows() {
  awk -v a="$1" '$1 == a { on = 1; next } /^$/ { on = 0 } on' "$dump"
}
# config_byte BB:DD.F OFFSET: one byte of the dump, hexadecimal.
config_byte() {
  config_rows "$1" | awk -v r="$(printf '%02x:' $(($2 & 0xF0)))" -v o=$(($2 & 0x0F)) \
    '$1 == r { print $(o + 2) }'
}

# bar BB:DD.F N: BAR N of that function in the dump, as a number (BAR N is
# the little-endian double word at configuration offset 0x10 + 4N).
bar() {
  local row=$(( 0x10 + 4 * $2 )) bytes
  bytes=$(config_rows "$1" | awk -v r="$(printf '%02x:' $((row & 0xF0)))" -v o=$(( row & 0x0F )) \
    '$1 == r { print $(o + 5) $(o + 4) $(o + 3) $(o + 2) }')
  echo $((0x$bytes))
}

# card_errors: a line for each card the dump does not show at its address
# with the card's vendor.
card_errors() {
  local c f
  for c in "${cards[@]}"; do
    read -r -a f <<< "$c"
    [ "$(config_byte "${f[0]}" 1)$(config_byte "${f[0]}" 0)" = 6a5c ] ||
      echo "card ${f[0]} is not in the dump"
  done
}

# io_bars BB:DD.F: the numbers of that function's I/O BARs in the dump.
io_bars() {
  local n
  for ((n = 0; n < 6; n++)); do
    [ $(( $(bar "$1" "$n") & 1 )) = 1 ] && printf '%d ' "$n"
  done
  return 0
}

# The card's serial bases, card by card: 8 bytes apart from the base of a
# card with one I/O BAR, the bases of the I/O BARs of a composite one (BAR0
# of each member, as the shim shows them).
card_bases() {
  local c f n k bars
  for c in "${cards[@]}"; do
    read -r -a f <<< "$c"
    n=$(( 0x${f[2]} & 0xF ))
    read -r -a bars <<< "$(io_bars "${f[0]}")"
    for ((k = 0; k < n; k++)); do
      if [ ${#f[@]} -gt 3 ]; then
        printf '%X ' $(( $(bar "${f[0]}" "$k") & ~3 ))
      else
        printf '%X ' $(( ($(bar "${f[0]}" "${bars[0]}") & ~3) + 8 * k ))
      fi
    done
  done
}

# apply_bda_mode: QEMU_BDA, com_words and lpt_words as `bda_mode` says:
# "card" keeps COM1 and the LPT words and lists the cards' first three
# serial ports after it; seven words are taken as they are; nothing keeps
# the BIOS's words.
apply_bda_mode() {
  local listed words k
  QEMU_BDA=""
  if [ "$bda_mode" = card ]; then
    read -r -a listed <<< "$(card_bases)"
    com_words="${com_words%% *}"
    for ((k = 0; k < 3; k++)); do com_words+=" ${listed[k]:-0}"; done
    QEMU_BDA="$com_words $lpt_words"
  elif [ -n "$bda_mode" ]; then
    read -r -a words <<< "$bda_mode"
    com_words="${words[*]:0:4}"
    lpt_words="${words[*]:4:3}"
    QEMU_BDA="$bda_mode"
  fi
}

hex_list() { local w out=""; for w in "$@"; do out+="${out:+, }0x$w"; done; echo "$out"; }

# write_machine FILE DESCRIPTION: the simulator's machine: the PCI BIOS's
# last bus and the dump, the BIOS data area words, and a [[function]] with
# its dump rows for each card, whose further keys (bar_sizes, ports) the
# caller's card_keys CARD-WORDS... prints.
write_machine() {
  local c f
  {
    echo "description = \"$2\""
    echo "[pci_bios]"
    echo "present = true"
    echo "last_bus = $last_bus"
    echo "dump = \"$(basename "$dump")\""
    echo "[bda]"
    # shellcheck disable=SC2086
    echo "com = [$(hex_list $com_words)]"
    # shellcheck disable=SC2086
    echo "lpt = [$(hex_list $lpt_words)]"
    for c in "${cards[@]}"; do
      read -r -a f <<< "$c"
      echo "[[function]]"
      echo "address = \"${f[0]}\""
      echo "config = \"\"\""
      config_rows "${f[0]}"
      echo "\"\"\""
      card_keys "${f[@]}"
    done
  } > "$1"
}

# ---- command lines in a run list -------------------------------------------

# read_cases CASES-FILE: its command lines (BASE-FILE | WORDS, as cases.txt)
# into base_files and word_lines.
read_cases() {
  local text
  base_files=()
  word_lines=()
  while IFS= read -r text || [ -n "$text" ]; do
    case "$text" in ''|'#'*) continue ;; esac
    base_files+=("$(echo "${text%%|*}" | tr -d ' \t')")
    word_lines+=("${text#*|}")
  done < "$1"
}

# list_cases: each command line in the run list: TARVOKIN.COM ($com) on the
# machine as it was before the first run, then CARDSTAT.COM ($cardstat)
# state on the machine as it left it.
list_cases() {
  local k file
  for k in "${!base_files[@]}"; do
    file=-
    [ "${base_files[k]}" = "-" ] || file="$here/base_files/${base_files[k]}"
    stub_list_add "$com" "$file" restore "${word_lines[k]}"
    stub_list_add "$cardstat" - keep " state"
  done
}

# ---- one run against the simulator -----------------------------------------

# expected_state STATE.JSON: the sim's state in CARDSTAT's words (one jq:
# it costs more than the simulator's run).
expected_state() {
  local key rest
  jq -r '"com \(.bda.com | map(tostring) | join(" "))",
    "lpt \(.bda.lpt | map(tostring) | join(" "))",
    (.functions[] | "\(.address) \(.bars | map(tostring) | join(" "))")' "$1" |
    while read -r key rest; do
      # shellcheck disable=SC2086
      case "$key" in
        com) printf 'com %04X %04X %04X %04X\n' $rest ;;
        lpt) printf 'lpt %04X %04X %04X\n' $rest ;;
        *) printf '%s bars %08X %08X %08X %08X %08X %08X\n' "$key" $rest ;;
      esac
    done
}

# sim_run MACHINE BASE-FILE WORDS [ARG...]: tarvokin-sim ($sim) on MACHINE
# with BASE-FILE (a file of base_files/, or "-") as vlconfig.cfg and the
# command line WORDS, ARG added to its options. Writes $work/sim.out and
# $work/sim.state (CARDSTAT's words), sets sim_status.
sim_run() {
  local machine="$1" base_file="$2" words="$3" run="$work/run"
  shift 3
  local argv
  IFS=$' \t' read -r -a argv <<< "$words"
  rm -rf "$run" "$work/state.json"
  mkdir -p "$run"
  [ "$base_file" = "-" ] || cp "$here/base_files/$base_file" "$run/vlconfig.cfg"
  sim_status=0
  (cd "$run" && "$sim" --check-invariants --machine "$machine" --state "$work/state.json" "$@" -- "${argv[@]}") \
    > "$work/sim.out" || sim_status=$?
  : > "$work/sim.state"
  [ -f "$work/state.json" ] && expected_state "$work/state.json" > "$work/sim.state"
  return 0
}

# run_differs LABEL EMULATOR OUT STATUS STATE: the run's output, exit status
# and CARDSTAT state against the simulator's (sim_run); a FAIL line and
# status 0 when they differ.
run_differs() {
  local label="$1" emulator="$2" out="$3" status="$4" state="$5"
  if ! cmp -s "$work/sim.out" "$out"; then
    echo "FAIL: $label: $emulator run and simulator print different bytes (status $status)"
    diff <(od -c "$work/sim.out") <(od -c "$out") | head -20 || true
  elif [ "$status" != "$sim_status" ]; then
    echo "FAIL: $label: exit status $status on $emulator, $sim_status in the simulator"
  elif ! cmp -s "$work/sim.state" "$state"; then
    echo "FAIL: $label: BIOS data area or card BARs differ after the run"
    diff "$work/sim.state" "$state" || true
  else
    return 1
  fi
}
