#!/usr/bin/env bash
# The run as a user has it in the real window, beside the same run through
# velisk-harness: a generated CSV opened through the native dialog, three
# columns numbered (prenom, nom, email), the run started from the page. For
# each size: the time to the first move of the progress bar, the longest time
# the page took to answer a trivial script call during the run (one every
# ~20 ms, through WebKitWebDriver), the run until the result card shows, the
# card's column choice, and the harness's run for the ratio.
# Targets: the page answers within 100 ms, the first progress within 0.5 s,
# the run at most 1.3x the harness.
#
#   bench/window_bench.sh [build dir, default build] [sizes..., default 100M]   e.g. build 100M 1G
# VELISK_BENCH_DATA names the folder for the generated files (default
# /tmp/velisk-window-bench); they are removed afterwards. The build dir's
# programs are timed as they are (BUILD=1 builds them first); VELISK_BENCH_BIN
# times those of another folder (to compare two builds); VELISK_BENCH_VERBOSE=1 also prints each window run's JSON line
# (with the moments of the slow answers).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build="${1:-build}"
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100M)
data="${VELISK_BENCH_DATA:-/tmp/velisk-window-bench}"

bin="${VELISK_BENCH_BIN:-}"
if [ -z "$bin" ]; then
  if [ "${BUILD:-0}" = 1 ]; then
    if [ ! -f "$build/CMakeCache.txt" ]; then
      cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    fi
    cmake --build "$build" -j3 --target velisk-test-shell velisk-harness velisk_bench_data >/dev/null
  fi
  bin="$root/$build/bin"
fi
for b in velisk-test-shell velisk-harness velisk_bench_data; do
  [ -x "$bin/$b" ] || { echo "no $bin/$b: build it first, or set BUILD=1" >&2; exit 1; }
done
harness="$bin/velisk-harness"
shell_bin="$bin/velisk-test-shell"
# shellcheck source=bench/bench_lib.sh
. bench/bench_lib.sh
need_tool xvfb-run xvfb
need_tool WebKitWebDriver webkit2gtk-driver
need_tool xdotool xdotool
need_tool xclip xclip

mkdir -p "$data"
trap 'rm -rf "$data"' EXIT
settings="$data/number.json"
node -e '
  const numbering = (text) => ({ type: "numbering", text, start: 1 });
  console.log(JSON.stringify({
    split: { separator: { kind: "comma" }, hasHeader: true, skipLines: 0, quotes: true },
    columns: [{ index: 1, mode: numbering("PRENOM_") }, { index: 2, mode: numbering("NOM_") }, { index: 3, mode: numbering("EMAIL_") }],
  }));' >"$settings"

field() {
  node -e 'const v = JSON.parse(process.argv[1])[process.argv[2]]; console.log(typeof v === "number" ? +v.toFixed(2) : "-")' "$1" "$2"
}

echo "cores: $(nproc), load: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-6s %10s %12s %10s %10s %12s %10s %8s\n' size first_s longest_ms median_ms run_s columns_s harness_s ratio
for size in "${sizes[@]}"; do
  csv="$data/people-$size.csv"
  "$bin/velisk_bench_data" csv "$(bytes_of "$size")" "$csv"
  window=$(GSETTINGS_BACKEND=memory VELISK_TEST_SHELL="$shell_bin" \
    xvfb-run -a -s "-screen 0 1280x800x24" node --no-warnings bench/window_bench.mjs "$csv")
  [ -z "${VELISK_BENCH_VERBOSE:-}" ] || echo "$window" >&2
  line=$(node bench/drive_harness.mjs "$harness" "$csv" "$settings")
  harness_s=$(field "$line" runSeconds)
  run_s=$(field "$window" runSeconds)
  awk -v size="$size" -v first="$(field "$window" firstProgressSeconds)" \
      -v longest="$(field "$window" longestAnswerMs)" -v median="$(field "$window" medianAnswerMs)" \
      -v run="$run_s" -v columns="$(field "$window" columnsSeconds)" -v harness="$harness_s" \
    'BEGIN { printf "%-6s %10s %12.0f %10.0f %10.2f %12s %10.2f %7.2fx\n", size, first, longest, median, run, columns, harness, run / harness }'
  rm -f "$csv"
done
echo "targets: first_s <= 0.5, longest_ms <= 100, ratio <= 1.3 (run_s: click to result card; columns_s: to its column choice)"
