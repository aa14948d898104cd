#!/usr/bin/env bash
# The resident size of one session across 40 runs of a 20 MB CSV (three
# numbered columns, the six detections, global values), on one thread and on
# eight, through the command harness: after each run, then once both
# documents are closed and the table is reset. Each session is summed up as
# its first run, the highest and lowest of the last 20 runs, and the two
# figures after; the full list of sizes follows.
#
#   bench/memory_bench.sh [build dir] [size] [runs]    e.g. bench/memory_bench.sh build 20M 40
# VELISK_BENCH_DATA names the folder for the generated file (default
# /tmp/velisk-bench); VELISK_BENCH_HARNESS measures another build's harness;
# VELISK_BENCH_THREADS lists the thread counts (default "1 8").
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build="${1:-build-rel}"
size="${2:-20M}"
runs="${3:-40}"
data="${VELISK_BENCH_DATA:-/tmp/velisk-bench}"

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELISK_DESKTOP=OFF >/dev/null
fi
cmake --build "$build" -j2 --target velisk-harness velisk_bench_data >/dev/null
harness="${VELISK_BENCH_HARNESS:-$root/$build/bin/velisk-harness}"
gen="$root/$build/bin/velisk_bench_data"
# shellcheck source=bench/bench_lib.sh
. bench/bench_lib.sh

mkdir -p "$data"
csv="$data/people-$size.csv"
[ -f "$csv" ] || "$gen" csv "$(bytes_of "$size")" "$csv"
settings="$data/memory-case.json"
node - "$settings" <<'JS'
const fs = require('node:fs');
const numbering = (text) => ({ type: 'numbering', text, start: 1 });
const patterns = ['email', 'phoneFr', 'iban', 'nir', 'mac', 'ip']
  .map((kind) => ({ kind, enabled: true, text: `${kind.toUpperCase()}_`, start: 1 }));
fs.writeFileSync(process.argv[2], JSON.stringify({
  split: { separator: { kind: 'comma' }, hasHeader: true },
  columns: [
    { index: 1, mode: numbering('PRENOM_') },
    { index: 2, mode: numbering('NOM_') },
    { index: 3, mode: numbering('EMAIL_') },
  ],
  patterns,
  globalValues: true,
}));
JS

file_mib=$(( $(stat -c %s "$csv") / 1048576 ))
echo "file: $csv ($file_mib MiB), $runs runs a session"
printf '%-8s %9s %12s %12s %11s %11s %8s\n' threads first_MiB last20_min last20_max closed_MiB reset_MiB entries
declare -A lists
for t in ${VELISK_BENCH_THREADS:-1 8}; do
  line=$(VELISK_RUN_THREADS="$t" node bench/memory_session.mjs "$harness" "$csv" "$settings" "$runs")
  lists[$t]="$line"
  node -e '
    const [t, line] = process.argv.slice(1);
    const r = JSON.parse(line);
    const last = r.afterRunMiB.slice(-20);
    console.log([t.padEnd(8), String(r.afterRunMiB[0]).padStart(9), String(Math.min(...last)).padStart(12),
      String(Math.max(...last)).padStart(12), String(r.afterCloseMiB).padStart(11), String(r.afterResetMiB).padStart(11),
      String(r.tableSize).padStart(8)].join(" "));
  ' "$t" "$line"
done
for t in "${!lists[@]}"; do
  echo "threads $t, MiB after each run: $(node -e 'console.log(JSON.parse(process.argv[1]).afterRunMiB.join(" "))' "${lists[$t]}")"
done

if [ "${VELISK_BENCH_KEEP:-0}" != 1 ]; then
  rm -f "$csv"
fi
