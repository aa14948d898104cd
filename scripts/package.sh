#!/usr/bin/env bash
# Builds Velisk's Debian package for the release this system runs, from a
# fresh build folder (build-package/ in the checkout, or the folder given as
# $1, relative or absolute, emptied first), and prints the package's path:
#   ./scripts/package.sh && sudo apt install ./build-package/velisk_*.deb
# The package depends on the libraries of the release it is built on (ICU 72
# on Debian 12, ICU 76 and the t64 names on Debian 13), so it is for that
# release alone, which its version and file name carry: 1.3.0~deb12u1 for
# Debian 12, 1.3.0~deb13u1 for Debian 13 (a Debian 13 build is newer than a
# Debian 12 one). Elsewhere the tag is the system's id and version
# (1.3.0~ubuntu24.04); VELISK_RELEASE_TAG sets it.
#   ./scripts/package.sh --tag   prints the tag alone (of VELISK_OS_RELEASE,
#                                /etc/os-release by default)
# Optimised as Debian builds its packages (-O2), without the tests; the build
# and cpack talk on stderr, the path alone goes to stdout.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"

os_release="${VELISK_OS_RELEASE:-/etc/os-release}"
os_field() {
  sed -n "s/^$1=//p" "$os_release" 2>/dev/null | head -n 1 | tr -d "\"'"
}
release_tag() {
  local tag="${VELISK_RELEASE_TAG:-}"
  if [ -z "$tag" ]; then
    local id version codename
    id="$(os_field ID)"
    version="$(os_field VERSION_ID)"
    codename="$(os_field VERSION_CODENAME)"
    if [ "$id" = debian ] && [[ "$version" =~ ^[0-9]+$ ]]; then
      tag="deb${version}u1"
    elif [ "$id" = debian ] && [ -n "$codename" ]; then
      # Testing and unstable have a code name and no number.
      tag="deb${codename}"
    elif [ -n "$id" ] && [ -n "${version:-$codename}" ]; then
      tag="${id}${version:-$codename}"
    fi
    tag="$(tr 'A-Z' 'a-z' <<<"$tag" | tr -cd 'a-z0-9.+')"
  fi
  if ! [[ "$tag" =~ ^[a-z0-9][a-z0-9.+]*$ ]]; then
    echo "package: cannot tell which release this system runs from $os_release (no ID and VERSION_ID);" \
      "set VELISK_RELEASE_TAG to name it (letters, digits, '.' and '+', e.g. deb13u1)" >&2
    return 1
  fi
  echo "$tag"
}

if [ "${1:-}" = --tag ]; then
  release_tag
  exit
fi
tag="$(release_tag)"
dir="$(realpath -m -- "${1:-$repo/build-package}")"
# Emptied first, so only a folder that is empty or an earlier build.
if [ -e "$dir" ] && [ -n "$(ls -A -- "$dir" 2>/dev/null)" ] && [ ! -f "$dir/CMakeCache.txt" ]; then
  echo "package: $dir holds files and no earlier build: name an empty or new folder" >&2
  exit 1
fi
rm -rf -- "$dir"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
if ! cmake -S "$repo" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DVELISK_TESTS=OFF -DVELISK_BENCH=OFF -DVELISK_PACKAGE_RELEASE="$tag" >"$log" 2>&1; then
  cat "$log" >&2
  echo "package: the build does not configure (above)" >&2
  exit 1
fi
cmake --build "$dir" -j"$(nproc)" >&2
if ! (cd "$dir" && cpack -G DEB) >&2; then
  echo "package: cpack failed (above)" >&2
  exit 1
fi
shopt -s nullglob
debs=("$dir"/velisk_*~"$tag"_*.deb)
if [ "${#debs[@]}" -ne 1 ]; then
  echo "package: expected one velisk_*~${tag}_*.deb in $dir, found ${#debs[@]}" >&2
  exit 1
fi
pretty="$(os_field PRETTY_NAME)"
echo "package: $(basename "${debs[0]}") is for ${pretty:-this system}" >&2
echo "${debs[0]}"
