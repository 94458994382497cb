#!/usr/bin/env bash
# The Debian package as a technician gets it: CPack makes it from this build
# (into a scratch folder), dpkg-deb checks its name, fields and files and
# unpacks it into a scratch root, and the unpacked tarvokin-sim runs, from a
# fresh current folder, on its bundled default machine and on a dump, printing
# exactly what the build tree's program prints on the source tree's machines.
# Last, with the unpacked default machine removed, the unpacked program must
# name the one it looked for inside the unpacked root (it never falls back to
# the source tree, which is still there).
#
# Usage: package_test.sh CPACK BUILD_DIR SOURCE_DIR SIM VERSION [DOS_FILE...]
#   DOS_FILE: a file of the DOS build the package holds in share/tarvokin/,
#   byte for byte.
# Exit status 77 (skipped) without cpack, dpkg-deb or dpkg-shlibdeps.
set -uo pipefail
cpack="$1"
build="$2"
source_dir="$3"
build_sim="$4"
version="$5"
shift 5
dos_files=("$@")

for tool in "$cpack" dpkg-deb dpkg-shlibdeps; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool missing (scripts/install-deps.sh installs cmake and dpkg-dev)"
    exit 77
  fi
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
work="$(cd "$work" && pwd -P)"  # as the program sees its own path
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

if ! (cd "$build" && "$cpack" --config CPackConfig.cmake -G DEB -B "$work/out") \
  >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack could not make the package"
  exit 1
fi
deb="$work/out/tarvokin_${version}_$(dpkg --print-architecture).deb"
if [ ! -f "$deb" ]; then
  echo "FAIL: no $(basename "$deb"); cpack made:"
  ls "$work/out"
  exit 1
fi
echo "$(basename "$deb"): $(stat -c %s "$deb") bytes"

# Fields: the version as the project states it, Depends worked out from the
# program's libraries (libpci among them), no maintainer scripts.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tarvokin ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
depends="$(field Depends)"
echo "Depends: $depends"
[[ "$depends" == *libpci* ]] || fail "Depends names no libpci: '$depends'"
for f in Maintainer Description Section Priority; do
  [ -n "$(field "$f")" ] || fail "no $f field"
done
control="$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -v '^$' | sort | tr '\n' ' ')"
[ "$control" = "control md5sums " ] || fail "control archive holds: $control(maintainer scripts?)"

# Files: the program and its manual page, every sample machine, the documents, the copyright and
# changelog, the DOS build's files; nothing outside usr/.
dpkg-deb -c "$deb" | awk '{ print $NF }' | sed 's|^\./||' >"$work/files"
expected=(usr/bin/tarvokin-sim usr/share/man/man1/tarvokin-sim.1.gz usr/share/doc/tarvokin/copyright
  usr/share/doc/tarvokin/changelog.gz)
for f in "$source_dir"/machines/*; do
  expected+=("usr/share/tarvokin/machines/$(basename "$f")")
done
for f in $(cd "$source_dir" && find docs -type f); do
  expected+=("usr/share/tarvokin/$f")
done
for f in "${dos_files[@]}"; do
  expected+=("usr/share/tarvokin/$(basename "$f")")
done
for f in "${expected[@]}"; do
  grep -qxF "$f" "$work/files" || fail "the package lacks $f"
done
outside="$(grep -v '^usr/' "$work/files" | grep -v '^$')"
[ -z "$outside" ] || fail "files outside usr/: $outside"

root="$work/root"
dpkg-deb -x "$deb" "$root"
sim="$root/usr/bin/tarvokin-sim"
[ -x "$sim" ] || {
  echo "FAIL: the unpacked package has no program"
  exit 1
}
cmp -s "$source_dir/LICENSE" "$root/usr/share/doc/tarvokin/copyright" ||
  fail "usr/share/doc/tarvokin/copyright is not the sources' LICENSE"
if command -v readelf >/dev/null 2>&1 && readelf -S "$sim" | grep -q '\.symtab'; then
  fail "usr/bin/tarvokin-sim is not stripped"
fi
for f in "${dos_files[@]}"; do
  cmp -s "$f" "$root/usr/share/tarvokin/$(basename "$f")" ||
    fail "usr/share/tarvokin/$(basename "$f") is not the one built"
done

# Runs: "PROGRAM | ARGS", @M standing for the machines folder (the unpacked
# root's for the package's program, the source tree's for the build tree's).
# Each runs in a fresh folder holding a copy of a dump with a card; standard
# output and error and the exit status must be the same.
dump="$source_dir/tests/sim/fixtures/card-pc.lspci"
linked="$work/bin/tarvokin-sim"  # the program called through a symbolic link
mkdir -p "$work/bin"
ln -s "$sim" "$linked"
runs=(
  "$sim |"
  "$sim | --changes -- -add -remap -verbose"
  "$linked | --changes -- -add -remap -verbose"
  "$sim | --machine @M/real-pc.toml --changes -- -add -remap -verbose"
  "$sim | --lspci card-pc.lspci --plug loopback --changes -- -add -remap -test -verbose"
)
n=0
for run in "${runs[@]}"; do
  n=$((n + 1))
  program="${run%% |*}"
  args="${run#*|}"
  read -r -a package_args <<<"${args//@M/$root/usr/share/tarvokin/machines}"
  read -r -a build_args <<<"${args//@M/$source_dir/machines}"
  mkdir "$work/run-$n" "$work/ref-$n"
  cp "$dump" "$work/run-$n/"
  cp "$dump" "$work/ref-$n/"
  (cd "$work/run-$n" && "$program" "${package_args[@]}" >out 2>&1; echo "exit $?" >>out)
  (cd "$work/ref-$n" && "$build_sim" "${build_args[@]}" >out 2>&1; echo "exit $?" >>out)
  if ! cmp -s "$work/ref-$n/out" "$work/run-$n/out"; then
    fail "the package's program${args:+ with$args} prints otherwise (build tree's, then package's):"
    diff "$work/ref-$n/out" "$work/run-$n/out" | head -20
  fi
done

# The default machine is the unpacked root's: without it the program stops,
# naming the file it looked for there.
installed_default="$root/usr/share/tarvokin/machines/default.toml"
rm "$installed_default"
mkdir "$work/no-default"
message="$(cd "$work/no-default" && "$sim" 2>&1)"
status=$?
[ $status = 2 ] || fail "without the unpacked default machine: exit status $status, not 2"
[[ "$message" == "$installed_default:"* ]] ||
  fail "without the unpacked default machine it says '$message', not naming $installed_default"

[ $failed = 0 ] && echo "${#expected[@]} files checked; the package's program runs as the build tree's"
exit $failed
