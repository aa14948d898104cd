#!/usr/bin/env bash
# Installs what Velisk needs, builds it and runs every test: unit (with the
# layer check), command harness and shell pieces, then end-to-end in the real
# window under Xvfb; then unit and harness tests again under AddressSanitizer
# and UndefinedBehaviorSanitizer; then the core and its unit tests with clang;
# then a short run of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install.sh
export GSETTINGS_BACKEND=memory
jobs="$(nproc)"

./scripts/build.sh build
# Each of these runs once: a test that fails now and then is a fault to find.
ctest --test-dir build --output-on-failure --timeout 900 -j"$jobs" -LE e2e
# The window tests drive real X input (drags, a file dialog); one that fails is
# run again, so a lost X event does not fail the run while a real fault still does.
ctest --test-dir build --output-on-failure --timeout 900 -L e2e --repeat until-pass:3

./scripts/build.sh build-asan -DVELISK_SANITIZE=ON -DVELISK_DESKTOP=OFF -DVELISK_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure --timeout 900 -j"$jobs" -L 'unit|harness'

# The fuzz targets need clang: the core keeps building with it.
./scripts/build.sh build-clang -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVELISK_DESKTOP=OFF -DVELISK_BENCH=OFF
ctest --test-dir build-clang --output-on-failure --timeout 900 -j"$jobs" -L unit
# Every reader of outside input under libFuzzer, briefly: a finding fails the run.
FUZZ_JOBS=2 ./scripts/fuzz.sh 15
echo "all tests passed"
