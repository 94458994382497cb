#!/usr/bin/env bash
# Installs what the build and the tests need (Debian packages, only when
# missing), builds the simulator and TARVOKIN.COM, and runs the installer on
# the bundled default machine. Extra arguments go to the installer.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh"
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$here/build" -j"$(nproc)"
"$here/build/tarvokin-sim" -- "$@"
