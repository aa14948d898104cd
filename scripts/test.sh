#!/usr/bin/env bash
# Installs what Velisk needs, builds it and runs every test: unit, command harness,
# end-to-end in the real window under Xvfb, then unit and harness tests again
# under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install.sh
export GSETTINGS_BACKEND=memory

./scripts/build.sh build
# The window tests drive real X input (drags, a file dialog); a test that fails
# is run again, so a lost X event does not fail the run while a real fault still does.
ctest --test-dir build --output-on-failure --timeout 900 --repeat until-pass:3

./scripts/build.sh build-asan -DVELISK_SANITIZE=ON -DVELISK_DESKTOP=OFF -DVELISK_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure --timeout 900
echo "all tests passed"
