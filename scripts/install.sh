#!/usr/bin/env bash
# Installs everything Velisk needs to build, run and test on Debian 12
# (bookworm) or Debian 13 (trixie), down to a minimal system. Recommends are
# left out, so each package the build and the tests use is named here.
# Safe to run again: apt and npm skip what is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

# The packages whose names change with the release.
release="$( (. /etc/os-release && echo "${VERSION_CODENAME:-${ID:-unknown}}") 2>/dev/null || echo unknown)"
case "$release" in
  # clang's sanitizer and libFuzzer runtimes, only recommended by clang
  bookworm) RELEASE_PACKAGES=(libclang-rt-14-dev) ;;
  trixie) RELEASE_PACKAGES=(libclang-rt-19-dev) ;;
  *)
    echo "install.sh: this system is '$release' (/etc/os-release); Velisk's packages are named for Debian 12 (bookworm) and Debian 13 (trixie) only." >&2
    echo "install.sh: install the packages this script lists by hand, with the clang runtimes of the system's clang (libclang-rt-N-dev)." >&2
    exit 1
    ;;
esac

PACKAGES=(
  "${RELEASE_PACKAGES[@]}"
  # build; git lists the tracked sources for the format check
  cmake ninja-build g++ clang pkg-config git
  # the format and static checks (scripts/check_format.sh)
  clang-format clang-tidy
  # core libraries
  nlohmann-json3-dev libicu-dev libpcre2-dev libssl-dev libargon2-dev librust-blake3-dev zlib1g-dev
  # desktop
  libgtk-3-dev libwebkit2gtk-4.1-dev libcurl4-openssl-dev
  # GIO's proxy resolvers (GNOME's settings, libproxy) and GNOME's proxy schema
  glib-networking gsettings-desktop-schemas
  # the icon's PNG sizes drawn from its SVG; the Debian package, its
  # dependencies read off the program's libraries (dpkg-shlibdeps), and the
  # checks of its menu entry, metainfo and Debian policy
  librsvg2-bin dpkg-dev desktop-file-utils appstream lintian
  # CPack's shlibdeps reads the program's libraries with file
  file
  # npm reaches its registry over TLS
  ca-certificates
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth webkit2gtk-driver xclip xdotool x11-utils imagemagick fonts-dejavu-core chromium curl
  # the window tests read the native menu through the accessibility bus
  dbus-daemon at-spi2-core python3-gi gir1.2-atspi-2.0
  # the window tests run dialogs through the desktop's file-chooser portal
  xdg-desktop-portal xdg-desktop-portal-gtk libglib2.0-bin
)
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  PACKAGES+=(nodejs npm)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# apt needs root: as another user, a sudo that works, asked before anything runs.
SUDO=""
if [ "${#missing[@]}" -gt 0 ] && [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1 || ! sudo -v; then
    if command -v sudo >/dev/null 2>&1; then why="sudo refuses this user"; else why="sudo is not installed"; fi
    echo "install.sh: ${#missing[@]} Debian package(s) are missing and $why." >&2
    echo "install.sh: run, as root (su -):" >&2
    echo "  apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
    echo "install.sh: or run this script as root or by a user sudo allows, then run it again as $(id -un)." >&2
    exit 1
  fi
  SUDO="sudo"
fi
if [ "${#missing[@]}" -gt 0 ]; then
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The page's tooling (bundler, browser-test driver); the lock file pins every version.
if [ -f package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
