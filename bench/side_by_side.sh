#!/usr/bin/env bash
# Velisk beside the tools a user would pick instead, on the same generated
# data, in one run:
#   numbering one column        Velisk's run      vs  mlr
#   the six detections          Velisk's run      vs  rg -o with like expressions
#   restoring an answer         Velisk's restore  vs  grep -o -F -f (bench/reidentify_vs_grep.sh)
# MB/s, the ratio (> 1: Velisk is faster) and the peak memory of each. The
# reference tools are installed when missing, for the benchmark only.
#
#   bench/side_by_side.sh [build dir, default build-rel] [size, default 100M]
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build="${1:-build-rel}"
size="${2:-100M}"
data="$(mktemp -d /tmp/velisk-side-XXXXXX)"
trap 'rm -rf "$data"' EXIT

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELISK_DESKTOP=OFF >/dev/null
fi
cmake --build "$build" -j2 --target velisk-harness velisk_bench_data velisk_bench >/dev/null
harness="$root/$build/bin/velisk-harness"
# shellcheck source=bench/bench_lib.sh
. bench/bench_lib.sh
need_tool mlr miller
need_tool rg ripgrep

csv="$data/people.csv"
"$build/bin/velisk_bench_data" csv "$(bytes_of "$size")" "$csv"
bytes=$(stat -c %s "$csv")
split='{"separator":{"kind":"comma"},"hasHeader":true}'
echo "{\"split\":$split,\"columns\":[{\"index\":1,\"mode\":{\"type\":\"numbering\",\"text\":\"PRENOM_\",\"start\":1}}]}" >"$data/number.json"
node -e '
  const kinds = ["email", "phoneFr", "iban", "nir", "mac", "ip"];
  const patterns = kinds.map((kind) => ({ kind, enabled: true, text: kind === "mac" || kind === "ip" ? "" : kind.toUpperCase() + "_", start: 1 }));
  console.log(JSON.stringify({ split: JSON.parse(process.argv[1]), patterns }));
' "$split" >"$data/detect.json"

# Expressions of the same six kinds for ripgrep (its reference, not ours).
rg_args=(-o --no-filename
  -e '[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}'
  -e '(?:\+33|0)[1-9](?:[ .-]?[0-9]{2}){4}'
  -e '[A-Z]{2}[0-9]{2}(?: ?[A-Z0-9]{4}){2,7}(?: ?[A-Z0-9]{1,4})?'
  -e '[12][0-9]{2}(?:0[1-9]|1[0-2])(?:[0-9]{2}|2A|2B)[0-9]{6}(?:[0-9]{2})?'
  -e '(?:[0-9A-Fa-f]{2}[:-]){5}[0-9A-Fa-f]{2}'
  -e '(?:[0-9]{1,3}\.){3}[0-9]{1,3}')

row() {  # task, tool, seconds, peak KiB
  awk -v task="$1" -v tool="$2" -v t="$3" -v k="$4" -v size="$bytes" \
    'BEGIN { printf "%-12s %-8s %9.2f %9.1f %9.0f\n", task, tool, t, size / 1e6 / t, k / 1024 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%-12s ratio %.2fx\n", "", b / a }'; }

echo "data: $((bytes / 1000000)) MB CSV"
printf '%-12s %-8s %9s %9s %9s\n' task tool seconds MB/s peak_MiB
for task in number detect; do
  line=$(best_case "$csv" "$data/$task.json")
  ours=$(node -e 'const r = JSON.parse(process.argv[1]); console.log(r.runSeconds, r.peakKiB)' "$line")
  if [ "$task" = number ]; then
    read -r theirs_s theirs_kib < <(best_command mlr --icsv --ocsv put \
      'begin { @n = {} } if (!haskey(@n, $prenom)) { @n[$prenom] = "PRENOM_" . (length(@n) + 1) } $prenom = @n[$prenom]' "$csv")
    tool=mlr
  else
    read -r theirs_s theirs_kib < <(best_command rg "${rg_args[@]}" "$csv")
    tool=rg
  fi
  row "$task" velisk ${ours}
  row "$task" "$tool" "$theirs_s" "$theirs_kib"
  ratio "${ours% *}" "$theirs_s"
done
echo
echo "restoring 100 MB of answer text (ratio: grep seconds / ours):"
bench/reidentify_vs_grep.sh "$build" "$data/reid"
