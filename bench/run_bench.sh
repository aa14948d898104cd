#!/usr/bin/env bash
# Times the pseudonymisation run through the command harness on generated
# files of 100 MB and 1 GiB, beside Miller numbering one column of the same
# file and `cat` reading it:
#   (a) three numbered columns, (b) the same plus a list of 1,000 words,
#   (c) the same plus every detection, (d) a JSON
#   document with rules on three fields.
# Each case runs twice (the machine is shared) and the better run is shown.
# Opening and the run are timed apart; the peak is the harness's maximum
# resident set for the whole session (open and run).
#
#   bench/run_bench.sh [build dir] [sizes...]     e.g. bench/run_bench.sh build-rel 100M
# VELISK_BENCH_DATA names the folder for the generated files (default
# /tmp/velisk-bench); VELISK_BENCH_KEEP=1 keeps them afterwards;
# VELISK_BENCH_HARNESS times another build's harness (to compare two builds);
# BUILD=1 builds the tree first (it is otherwise timed as it is).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build="${1:-build-rel}"
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100M 1G)
data="${VELISK_BENCH_DATA:-/tmp/velisk-bench}"

# The tree is timed as it is: BUILD=1 configures (if need be) and builds it first.
if [ "${BUILD:-0}" = 1 ]; then
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELISK_DESKTOP=OFF >/dev/null
  fi
  cmake --build "$build" -j2 --target velisk-harness velisk_bench_data >/dev/null
fi
harness="${VELISK_BENCH_HARNESS:-$root/$build/bin/velisk-harness}"
gen="$root/$build/bin/velisk_bench_data"
for b in "$harness" "$gen"; do
  [ -x "$b" ] || { echo "no $b: build $build first, or set BUILD=1" >&2; exit 1; }
done
# shellcheck source=bench/bench_lib.sh
. bench/bench_lib.sh
# Miller is the reference only; the program does not need it.
need_tool mlr miller


mkdir -p "$data"
need=0
for s in "${sizes[@]}"; do need=$(( need + 2 * $(bytes_of "$s") )); done
free=$(( $(df -Pk "$data" | awk 'NR==2 {print $4}') * 1024 ))
if [ "$free" -lt $(( need + need / 4 )) ]; then
  echo "not enough room in $data: $need bytes of data, $free free" >&2
  exit 1
fi

"$gen" words 1000 "$data/words.txt"
node - "$data" <<'JS'
const fs = require('node:fs');
const dir = process.argv[2];
const numbering = (text) => ({ type: 'numbering', text, start: 1 });
const columns = [
  { index: 1, mode: numbering('PRENOM_') },
  { index: 2, mode: numbering('NOM_') },
  { index: 3, mode: numbering('EMAIL_') },
];
const split = { separator: { kind: 'comma' }, hasHeader: true };
const words = fs.readFileSync(`${dir}/words.txt`, 'utf8').split('\n').filter(Boolean)
  .map((word, i) => ({ word, replacement: `MOT_${i + 1}` }));
const patterns = ['email', 'phoneFr', 'iban', 'nir', 'mac', 'ip']
  .map((kind) => ({ kind, enabled: true, text: `${kind.toUpperCase()}_`, start: 1 }));
const cases = {
  a: { split, columns },
  b: { split, columns, words },
  c: { split, columns, words, patterns },
  d: { jsonRules: [
    { path: '[].prenom', mode: numbering('PRENOM_') },
    { path: '[].nom', mode: numbering('NOM_') },
    { path: '[].contact.email', mode: numbering('EMAIL_') },
  ] },
};
for (const [name, config] of Object.entries(cases)) fs.writeFileSync(`${dir}/case-${name}.json`, JSON.stringify(config));
JS

printf '%-5s %-6s %9s %9s %9s %9s %9s %8s %8s %7s %8s\n' case size open_s run_s run_cpu_s run_MB/s peak_MiB peak/in entries redone restarts
for s in "${sizes[@]}"; do
  bytes=$(bytes_of "$s")
  csv="$data/people-$s.csv"
  json="$data/people-$s.json"
  [ -f "$csv" ] || "$gen" csv "$bytes" "$csv"
  [ -f "$json" ] || "$gen" json "$bytes" "$json"
  for c in a b c d; do
    file="$csv"
    [ "$c" = d ] && file="$json"
    size=$(stat -c %s "$file")
    line=$(best_case "$file" "$data/case-$c.json")
    node -e '
      const [c, s, size, line] = process.argv.slice(1);
      const r = JSON.parse(line);
      const mib = r.peakKiB / 1024;
      console.log([c.padEnd(5), s.padEnd(6), r.openSeconds.toFixed(2).padStart(9), r.runSeconds.toFixed(2).padStart(9),
        r.runCpuSeconds.toFixed(2).padStart(9), (size / 1e6 / r.runSeconds).toFixed(1).padStart(9), mib.toFixed(0).padStart(9),
        (mib * 1048576 / size).toFixed(2).padStart(8), String(r.tableSize).padStart(8),
        String(r.chunksRedone ?? "-").padStart(7), String(r.oneThreadRestarts ?? "-").padStart(8)].join(" "));
    ' "$c" "$s" "$size" "$line"
  done
  size=$(stat -c %s "$csv")
  # Miller numbering one column: each distinct first name gets the next number.
  read -r mlr_s mlr_kib < <(best_command mlr --icsv --ocsv put \
    'begin { @n = {} } if (!haskey(@n, $prenom)) { @n[$prenom] = "PRENOM_" . (length(@n) + 1) } $prenom = @n[$prenom]' "$csv")
  read -r cat_s _ < <(best_command cat "$csv")
  awk -v s="$s" -v size="$size" -v t="$mlr_s" -v k="$mlr_kib" \
    'BEGIN { printf "%-5s %-6s %9s %9.2f %9s %9.1f %9.0f %8.2f\n", "mlr", s, "-", t, "-", size / 1e6 / t, k / 1024, k * 1024 / size }'
  awk -v s="$s" -v size="$size" -v t="$cat_s" \
    'BEGIN { printf "%-5s %-6s %9s %9.2f %9s %9.1f\n", "cat", s, "-", t, "-", size / 1e6 / t }'
done

if [ "${VELISK_BENCH_KEEP:-0}" != 1 ]; then
  rm -f "$data"/people-*.csv "$data"/people-*.json
fi
