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
# The tests that needed more than one attempt: a test that passes only when
# run again is a fault to find, so each is named in the closing table.
retried=()
report() {
  echo "== phases:"
  printf '   %s\n' "${times[@]}"
  echo "   total              $((SECONDS - start)) s"
  if ((${#retried[@]})); then
    echo "== RUN AGAIN: ${#retried[@]} test(s) needed more than one attempt:"
    printf '   %s\n' "${retried[@]}"
  else
    echo "== no test was run again"
  fi
}
trap report EXIT

# ctest with these arguments; notes in `retried` each test it ran more than once.
run_ctest() {
  local log status=0 name attempts outcome
  log="$(mktemp)"
  ctest "$@" -O "$log" || status=$?
  while read -r name attempts outcome; do
    retried+=("$(printf '%-30s %d attempts, the last %s' "$name" "$attempts" "$outcome")")
  done < <(./scripts/ctest_retries.sh "$log")
  rm -f "$log"
  return "$status"
}

./scripts/install.sh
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
# Each of these runs once: a test that fails now and then is a fault to find.
run_ctest --test-dir build --output-on-failure --timeout 900 -j"$jobs" -LE 'e2e|page'
phase "unit harness shell"
# The page tests spend most of their time waiting on Chromium: twice as many
# run at once as there are cores.
run_ctest --test-dir build --output-on-failure --timeout 900 -j$((2 * jobs)) -L page
phase page
# The window tests drive real X input (drags, a file dialog); one that fails is
# run again, so a lost X event does not fail the run while a real fault still does.
run_ctest --test-dir build --output-on-failure --timeout 900 -L e2e --repeat until-pass:3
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
  run_ctest --test-dir build-check --output-on-failure --timeout 900 -j"$jobs" -L 'unit|harness'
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
if ((${#retried[@]})); then
  echo "all tests passed, ${#retried[@]} of them only when run again"
else
  echo "all tests passed"
fi
