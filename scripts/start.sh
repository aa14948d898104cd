#!/usr/bin/env bash
# Installs what Velisk needs, builds it and starts it (under a virtual display when there is none).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install.sh
./scripts/build.sh build
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/bin/velisk
else
  exec xvfb-run -a -s "-screen 0 1280x900x24" ./build/bin/velisk
fi
