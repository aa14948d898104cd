#!/usr/bin/env bash
# The global-value search against `grep -F -f` with the same literals over the
# same text, in the same run: the distinct first names, last names and e-mail
# addresses of a generated CSV (the values that numbering those three columns
# leaves in the table), searched in the whole CSV, lower-cased as the pass
# folds it.
#
#   bench/global_values_vs_grep.sh [build dir, default build] [work dir, default a temporary one] [MB, default 100]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
work="${2:-$(mktemp -d)}"
mb="${3:-100}"
bench="$build/bin/velisk_bench"
gen="$build/bin/velisk_bench_data"
for b in "$bench" "$gen"; do [ -x "$b" ] || { echo "no $b: build first" >&2; exit 1; }; done
mkdir -p "$work"

csv="$work/people-$mb.csv" text="$work/folded-$mb.txt" values="$work/values-$mb.txt"
if [ ! -s "$text" ]; then
  "$gen" csv $((mb * 1000000)) "$csv"
  # The data is ASCII: folding is lower-casing.
  tr 'A-Z' 'a-z' <"$csv" >"$text"
  awk -F, 'NR > 1 { print $2; print $3; print $4 }' "$text" | awk '!seen[$0]++' >"$values"
fi

seconds() { python3 -c 'import time; print(f"{time.time():.3f}")'; }
best_grep() {  # the fastest of three runs, output into a file (GNU grep stops at the first match on /dev/null)
  local best=""
  for _ in 1 2 3; do
    local start end t
    start=$(seconds)
    LC_ALL=C grep "$@" -F -f "$values" "$text" >"$work/grep.out" || true
    end=$(seconds)
    t=$(python3 -c "print(f'{$end - $start:.3f}')")
    if [ -z "$best" ] || python3 -c "import sys; sys.exit(0 if $t < $best else 1)"; then best=$t; fi
  done
  echo "$best"
}

echo "text: $(( $(stat -c %s "$text") / 1000000 )) MB, values: $(wc -l <"$values")"
VELISK_GLOBAL_TEXT="$text" VELISK_GLOBAL_VALUES="$values" "$bench" \
  --benchmark_filter='^BM_GlobalValues' --benchmark_format=console 2>/dev/null
echo "grep -F -f     $(best_grep) s"
echo "grep -o -F -f  $(best_grep -o) s"
