#!/usr/bin/env bash
# Builds the Debian package zimwandblatt_<version>_<arch>.deb with CMake and CPack into
# build-deb/ (or the folder given as the first argument) and prints its path.
#   scripts/build-deb.sh [build-folder]
# Install it with:  sudo apt install ./build-deb/zimwandblatt_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-deb}
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DZIM_BUILD_TESTS=OFF \
  -DZIM_BUILD_BENCH=OFF -DZIM_SANITIZE=OFF
cmake --build "$build" -j"$(nproc)"
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/zimwandblatt_*.deb
