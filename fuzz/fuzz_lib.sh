# Shared by scripts/test.sh (the fuzz smoke) and bench/fuzz_campaign.sh:
# builds the fuzz targets in build-fuzz/ and lays out each target's seed
# corpus under build-fuzz/seeds/<target>/. Source it, then call fuzz_build.
#
# The build keeps assertions on (the project's and the libraries'), whatever
# the build type: see TARVOKIN_FUZZ in CMakeLists.txt.
#
# Seeds:
#   whole_run_fuzz      every golden case with a machine file, encoded
#   machine_load_fuzz   every machine file and dump of the repository
#                       (first byte 0: machine file, 1: dump)
#   runtime_parts_fuzz  the DOS tests' command lines (first byte 0), a few
#                       conversions (1), the DOS tests' base files (2)
# and for every target its regression inputs (fuzz/regressions/<target>/)
# and the corpus earlier campaigns grew, minimised (fuzz/corpus/<target>/).

fuzz_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
fuzz_build_dir="$fuzz_root/build-fuzz"
fuzz_targets=(whole_run_fuzz machine_load_fuzz runtime_parts_fuzz)

fuzz_build() {
  CXX=clang++ cmake -S "$fuzz_root" -B "$fuzz_build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARVOKIN_FUZZ=ON >/dev/null
  cmake --build "$fuzz_build_dir" -j"$(nproc)"
  fuzz_seeds
}

# seed_file DIR NAME PREFIX-BYTE FILE: one seed, PREFIX-BYTE then FILE's bytes.
seed_file() {
  { printf "\\x$3"; cat "$4"; } >"$1/$2"
}

fuzz_seeds() {
  local seeds="$fuzz_build_dir/seeds"
  rm -rf "$seeds"
  mkdir -p "$seeds"/{whole_run_fuzz,machine_load_fuzz,runtime_parts_fuzz}
  "$fuzz_build_dir/fuzz/make_whole_run_seeds" "$fuzz_root/tests/golden" \
    "$seeds/whole_run_fuzz" >/dev/null

  local f n=0
  while IFS= read -r f; do
    n=$((n + 1))
    case "$f" in
      *.toml) seed_file "$seeds/machine_load_fuzz" "toml-$n" 00 "$f" ;;
      *) seed_file "$seeds/machine_load_fuzz" "dump-$n" 01 "$f" ;;
    esac
  done < <(find "$fuzz_root/machines" "$fuzz_root/tests" -name '*.toml' -o -name '*.lspci' | sort)

  local parts="$seeds/runtime_parts_fuzz" line
  n=0
  while IFS= read -r line; do
    [[ "$line" == \#* || -z "$line" ]] && continue
    n=$((n + 1))
    # Up to 16 words of the command line after its "|".
    { printf '\x00\x10'; printf '%s\r' "${line#*|}"; } >"$parts/tail-$n"
  done <"$fuzz_root/tests/dos/cases.txt"
  for f in "$fuzz_root"/tests/dos/base_files/*; do
    seed_file "$parts" "base-$(basename "$f")" 02 "$f"
  done
  # Conversions as the decoder reads them: shape (flags, conversion), width,
  # text before and after, a 32-bit value.
  printf '\x01\x07\x04<>\x00\x00\x03\xf8' >"$parts/format-04X"
  printf '\x01\x4f\x10[]\xff\xff\xff\xfe' >"$parts/format-ld"
  printf '\x01\x55\x0c()\x00\x00\x00\x05hello' >"$parts/format-s"

  local target kept
  for target in "${fuzz_targets[@]}"; do
    for kept in regressions corpus; do
      [ -d "$fuzz_root/fuzz/$kept/$target" ] || continue
      for f in "$fuzz_root/fuzz/$kept/$target"/*; do
        cp "$f" "$seeds/$target/$kept-$(basename "$f")"
      done
    done
  done
}

# fuzz_run TARGET WORK-DIR LIBFUZZER-OPTION...: runs TARGET on its seeds, new
# inputs going to WORK-DIR (the seeds stay as they are), crashes kept there.
fuzz_run() {
  local target="$1" work="$2"
  shift 2
  mkdir -p "$work/corpus" "$work/crashes"
  (cd "$work" && "$fuzz_build_dir/fuzz/$target" -max_len=1024 -timeout=25 \
    -artifact_prefix="$work/crashes/" "$@" "$work/corpus" "$fuzz_build_dir/seeds/$target")
}
