#!/usr/bin/env bash
# Builds Velisk's Debian package from a fresh build folder (build-package/, or
# the folder given as $1, emptied first) and prints the package's path:
#   ./scripts/package.sh && sudo apt install ./build-package/velisk_*.deb
# Optimised as Debian builds its packages (-O2), without the tests; the build
# talks on stderr, the path alone goes to stdout.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build-package}"
rm -rf "$dir"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DVELISK_TESTS=OFF -DVELISK_BENCH=OFF >/dev/null
cmake --build "$dir" -j"$(nproc)" >&2
(cd "$dir" && cpack -G DEB >/dev/null)
ls "$PWD/$dir"/velisk_*.deb
