#!/usr/bin/env bash
# Installs everything Velisk needs to build, run and test on Debian 12.
# Safe to run again: apt and npm skip what is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

PACKAGES=(
  # build
  cmake ninja-build g++ clang pkg-config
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
  # checks of its menu entry and metainfo
  librsvg2-bin dpkg-dev desktop-file-utils appstream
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
if [ "${#missing[@]}" -gt 0 ]; then
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The page's tooling (bundler, browser-test driver); the lock file pins every version.
if [ -f package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
