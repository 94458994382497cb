#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# With --sim-only: only those of the simulator's build alone
# (cmake -DTARVOKIN_DOS=OFF) and its tests, the package test included; no
# emulators, no DOS release tools, no clang.
set -euo pipefail
sim_packages=(
  g++ cmake make binutils
  libgtest-dev googletest
  libtomlplusplus-dev nlohmann-json3-dev libcli11-dev libpci-dev pkg-config
  libxml2-utils dpkg-dev groff-base man-db
)
packages=("${sim_packages[@]}"
  dosbox mtools zip unzip qemu-system-x86 seabios jq
  bochs bochs-term bochsbios vgabios
  clang-format clang-tidy
  clang libclang-rt-14-dev
)
case "${1:-}" in
  "") ;;
  --sim-only) packages=("${sim_packages[@]}") ;;
  *)
    echo "usage: $0 [--sim-only]" >&2
    exit 2
    ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
