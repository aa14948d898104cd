#!/usr/bin/env bash
# Installs what Velisk needs, builds it and runs every test, timing each phase:
#   - the sources' format (.clang-format);
#   - the program, its tests and benchmarks, optimised, with GCC, and
#     clang-tidy's bugprone checks over its sources; then its unit tests
#     (with the layer check), command harness, page and shell tests, then the
#     real window under Xvfb; then the Debian package, built and checked;
#   - one clang tree built with AddressSanitizer and UndefinedBehaviorSanitizer,
#     whose libraries also carry libFuzzer's coverage hooks: the unit and
#     harness tests again (which also keeps the code building with clang), then
#     a short run of each fuzz target;
#   - the unit tests of runs on threads once more, built with ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

start=$SECONDS
last=$SECONDS
times=()
phase() {
  times+=("$(printf '%-18s %5d s' "$1" $((SECONDS - last)))")
  echo "== $1: $((SECONDS - last)) s (total $((SECONDS - start)) s)"
  last=$SECONDS
}
report() {
  echo "== phases:"
  printf '   %s\n' "${times[@]}"
  echo "   total              $((SECONDS - start)) s"
}
trap report EXIT

# The node the page's tooling runs on, against the range package.json's
# "engines" gives (comparators such as ">=18.19 <25", alternatives with "||").
check_node() {
  local range
  if ! command -v node >/dev/null 2>&1; then
    echo "test.sh: no node on PATH; ./scripts/install.sh installs Debian's nodejs" >&2
    exit 1
  fi
  if ! range="$(node -e '
    const range = require("./package.json").engines.node;
    const parse = (v) => v.replace(/^v/, "").split(".").map((n) => Number.parseInt(n, 10) || 0);
    const cmp = (a, b) => { for (let i = 0; i < 3; i++) if ((a[i] || 0) !== (b[i] || 0)) return (a[i] || 0) - (b[i] || 0); return 0; };
    const have = parse(process.version);
    const holds = (c) => {
      const m = /^(>=|<=|>|<|=)?v?([0-9.]+)$/.exec(c);
      if (!m) throw new Error(`cannot read "${c}" in engines.node "${range}"`);
      const d = cmp(have, parse(m[2]));
      return { ">=": d >= 0, "<=": d <= 0, ">": d > 0, "<": d < 0, "=": d === 0, undefined: d === 0 }[m[1]];
    };
    console.log(range);
    if (!range.split("||").some((alt) => alt.trim().split(/\s+/).every(holds))) process.exit(3);
  ' 2>&1)"; then
    echo "test.sh: node $(node --version 2>/dev/null) ($(command -v node)) is outside the range the page's tooling needs, ${range} (package.json \"engines\"); Debian 12's and 13's own nodejs fit it" >&2
    exit 1
  fi
}

# Before the long install when a node is there already, and once more after it.
if command -v node >/dev/null 2>&1; then check_node; fi
./scripts/install.sh
check_node
echo "== node $(node --version)"
phase install
# The sources as .clang-format writes them.
./scripts/check_format.sh
phase format
export GSETTINGS_BACKEND=memory
jobs="$(nproc)"

# Optimised as the program ships, without its debug information, which only
# slows the compiler and the linker here.
./scripts/build.sh build -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG"
phase build
# clang-tidy's bugprone checks over the sources of src/, one file a process
# across the cores (the format was checked above already).
./scripts/check_format.sh --tidy build
phase tidy
# Each test runs once, in every phase: a test that fails now and then is a
# fault to find, not one to run again.
ctest --test-dir build --output-on-failure --timeout 900 -j"$jobs" -LE 'e2e|page'
phase "unit harness shell"
# The page tests spend most of their time waiting on Chromium: twice as many
# run at once as there are cores.
ctest --test-dir build --output-on-failure --timeout 900 -j$((2 * jobs)) -L page
phase page
# The window tests drive real X input (drags, a file dialog), one at a time.
ctest --test-dir build --output-on-failure --timeout 900 -L e2e
phase window
# The Debian package, built from a fresh folder, unpacked into a scratch root
# and checked as a user's system would receive it.
deb="$(./scripts/package.sh)"
tests/package/check_package.sh "$deb"
phase package

./scripts/build.sh build-check -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVELISK_SANITIZE=ON -DVELISK_FUZZ=ON -DVELISK_DESKTOP=OFF -DVELISK_BENCH=OFF \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG"
phase "sanitizer build"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-check --output-on-failure --timeout 900 -j"$jobs" -L 'unit|harness'
phase "sanitizer tests"
# Every reader of outside input under libFuzzer, briefly: a finding fails the run.
FUZZ_DIR=build-check FUZZ_JOBS=2 ./scripts/fuzz.sh 15
phase fuzz

# The tests that share runs and restorings among threads, under
# ThreadSanitizer, in a clang tree of their own holding the unit tests alone.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVELISK_DESKTOP=OFF -DVELISK_BENCH=OFF \
  -DCMAKE_C_FLAGS=-fsanitize=thread -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" >/dev/null
cmake --build build-tsan -j"$jobs" --target velisk_unit_tests
phase "thread sanitizer build"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 build-tsan/bin/velisk_unit_tests --gtest_brief=1 \
  --gtest_filter='RunThreads.*:Driver.*:RunControl.*:TextPassThreads.*:JsonPassThreads.*:ReidentifyThreads.*:RecordCut.*:ReidentifyJob.*'
phase "thread sanitizer tests"
echo "all tests passed"
