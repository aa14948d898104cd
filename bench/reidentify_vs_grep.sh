#!/usr/bin/env bash
# Restoring 100 MB of generated answer text with tables of 10^3 and 10^5
# entries, timed against `grep -o -F -f` over the same literals and the same
# text, in the same run.
#
#   bench/reidentify_vs_grep.sh [build dir, default build] [work dir, default a temporary one]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
work="${2:-$(mktemp -d)}"
bench="$build/bin/velisk_bench"
[ -x "$bench" ] || { echo "no $bench: build first" >&2; exit 1; }
mkdir -p "$work"

# The table and the answer text of bench/data_gen/answer_text.py, 100 MiB.
generate() {
  local dir="$work/gen-$1"
  mkdir -p "$dir"
  python3 bench/data_gen/answer_text.py "$1" $((100 * 1024 * 1024)) "$dir"
  mv "$dir/table.tsv" "$2"
  mv "$dir/literals.txt" "$3"
  mv "$dir/text.txt" "$4"
  rm -rf "$dir"
}

seconds() { python3 -c 'import sys,time; print(f"{time.time():.3f}")'; }

printf '%-8s %10s %12s %12s %12s %8s %8s\n' entries MB built_s kept_s grep_s ratio ratio_kept
for entries in 1000 100000; do
  table="$work/table-$entries.tsv" literals="$work/literals-$entries.txt" text="$work/text-$entries.txt"
  [ -s "$text" ] || generate "$entries" "$table" "$literals" "$text"
  mb=$(( $(stat -c %s "$text") / 1048576 ))
  # Our figures are the benchmark's own time per restore, the reading of the
  # files left out: with the index built by the call (every pass and search
  # included), and with the index kept from an earlier call.
  times=$(VELISK_REID_TEXT="$text" VELISK_REID_TABLE="$table" "$bench" \
         --benchmark_filter='^BM_Reidentify(Files|KeptIndex)' --benchmark_format=csv 2>/dev/null |
       awk -F, '/BM_ReidentifyFiles/ { built = $3 } /BM_ReidentifyKeptIndex/ { kept = $3 } END { print built, kept }')
  read -r ms kept_ms <<<"$times"
  ours=$(python3 -c "print(f'{$ms / 1000:.3f}')")
  ours_kept=$(python3 -c "print(f'{$kept_ms / 1000:.3f}')")
  start=$(seconds)
  # Into a file: GNU grep stops at the first match when its output is /dev/null.
  LC_ALL=C grep -o -F -f "$literals" "$text" >"$work/grep.out"
  end=$(seconds)
  theirs=$(python3 -c "print(f'{$end - $start:.3f}')")
  ratio=$(python3 -c "print(f'{($end - $start) / ($ms / 1000):.2f}x')")
  ratio_kept=$(python3 -c "print(f'{($end - $start) / ($kept_ms / 1000):.2f}x')")
  printf '%-8s %10s %12s %12s %12s %8s %8s\n' "$entries" "$mb" "$ours" "$ours_kept" "$theirs" "$ratio" "$ratio_kept"
done
