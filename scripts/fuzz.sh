#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ (or $FUZZ_DIR, kept as
# it is when already configured with them) and runs each for a
# bounded time (seconds, default 20), two at a time. Seeds come from
# fuzz/corpus/<target>/ and the tests' fixtures; what the runs add stays in
# build-fuzz/corpus/. Any crash, sanitizer report, leak, timeout or broken
# invariant fails the run, its input kept under build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
jobs="${FUZZ_JOBS:-2}"
dir="${FUZZ_DIR:-build-fuzz}"

# A tree already configured with the fuzz targets (the test run's sanitizer
# tree) is built as it is.
if ! grep -qs '^VELISK_FUZZ:BOOL=ON$' "$dir/CMakeCache.txt"; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DVELISK_FUZZ=ON -DVELISK_DESKTOP=OFF -DVELISK_TESTS=OFF -DVELISK_BENCH=OFF >/dev/null
fi
cmake --build "$dir" -j"$jobs" --target velisk_fuzz

fixtures=tests/fixtures
declare -A seeds=(
  [text_decode]="$fixtures/results $fixtures/table $fixtures/anonymize"
  [split]="$fixtures/anonymize $fixtures/results"
  [detect]="$fixtures/anonymize $fixtures/results"
  [json_scan]="$fixtures/anonymize"
  [json_run]="$fixtures/anonymize"
  [json_fields]="$fixtures/anonymize"
  [table_text]="$fixtures/table"
  [run_threads]="$fixtures/anonymize"
)
targets=(text_decode split detect json_scan json_run json_fields settings table_text encrypted_table manifest minisign bridge reidentify run_threads)

mkdir -p "$dir/findings" "$dir/fuzz-logs"
run_one() {
  local name=$1
  mkdir -p "$dir/corpus/$name"
  # shellcheck disable=SC2086  # the seed list is words
  "$dir/bin/${name}_fuzz" "$dir/corpus/$name" "fuzz/corpus/$name" ${seeds[$name]:-} \
    -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=30 -print_final_stats=1 \
    -artifact_prefix="$dir/findings/$name-" >"$dir/fuzz-logs/$name.log" 2>&1
}

failed=()
pids=()
names=()
wait_first() {
  local rc=0
  wait "${pids[0]}" || rc=$?
  if ((rc != 0)); then failed+=("${names[0]}"); fi
  echo "fuzz ${names[0]}: $(grep -E '^#[0-9]+' "$dir/fuzz-logs/${names[0]}.log" | tail -1 | cut -d' ' -f1-9)"
  pids=("${pids[@]:1}")
  names=("${names[@]:1}")
}
for name in "${targets[@]}"; do
  ((${#pids[@]} < jobs)) || wait_first
  run_one "$name" &
  pids+=($!)
  names+=("$name")
done
while ((${#pids[@]} > 0)); do wait_first; done

if ((${#failed[@]} > 0)); then
  for name in "${failed[@]}"; do
    echo "---- fuzz finding in $name ($dir/fuzz-logs/$name.log):"
    grep -E -A12 'ERROR|invariant failed|Test unit written' "$dir/fuzz-logs/$name.log" | head -60 || tail -40 "$dir/fuzz-logs/$name.log"
  done
  echo "fuzz: findings in ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: no findings"
