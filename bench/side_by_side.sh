#!/usr/bin/env bash
# Velisk beside the tools a user would pick instead, on the same generated
# data, in one run (Velisk through velisk-harness `anonymize`, unless said):
#   a        3 numbered columns                 vs  perl hash numbering, awk, mlr
#   b        a + 1,000 words                    vs  perl with the words
#   c        b + the six detections + global values
#                                               vs  perl doing the same substitutions
#   detect   the six detections alone           vs  rg -o with like expressions
#   d        JSON, 3 field rules                vs  Python's json module
#   global   a + global values                  vs  grep -F -f / grep -o -F -f with the same literals
#   restore  restoring 100 MB, 10^5 entries     vs  grep -o -F -f (velisk_bench's BM_ReidentifyFiles)
#   answer   a 10 KB answer against a 10^6-entry table, first and later calls
#            in one harness session (table_import, then reidentify_text)
#   lines    10 million 3-byte lines numbered   vs  awk numbering every line
# Each row: seconds (fastest-slowest of REPEATS runs), MB/s of the fastest,
# the peak resident memory and its multiple of the input, and the ratio of
# the row's fastest time to Velisk's (> 1: Velisk is faster). The reference
# tools are installed when missing, for the benchmark only.
#
#   bench/side_by_side.sh [build dir, default build-rel] [size, default 100M]
#
# Environment:
#   BASE=DIR          another build tree (its velisk-harness and velisk_bench,
#                     built beforehand): adds a "before" row to every Velisk row,
#                     its runs interleaved with this build's, and a vs_before
#                     column (the row's time / the before time)
#   BASE_ONLY=1       time only BASE's Velisk (the build dir still supplies the
#                     data generator)
#   REPEATS=3         runs per row
#   CASES="a b c detect d global restore answer lines"   the rows to run
#   LINES=10000000    lines of the short-line case
#   VELISK_SIDE_DATA=DIR   keeps the generated files there (reused by later runs)
#   JOBS=2            build jobs
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build="${1:-build-rel}"
size="${2:-100M}"
repeats="${REPEATS:-3}"
cases=" ${CASES:-a b c detect d global restore answer lines} "
lines_count="${LINES:-10000000}"
abs() { case "$1" in /*) echo "$1" ;; *) echo "$root/$1" ;; esac; }
build="$(abs "$build")"
base="${BASE:+$(abs "$BASE")}"

# shellcheck source=bench/bench_lib.sh
. bench/bench_lib.sh
need_tool /usr/bin/time time
need_tool node nodejs
need_tool mlr miller
need_tool rg ripgrep

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELISK_DESKTOP=OFF >/dev/null
fi
cmake --build "$build" -j"${JOBS:-2}" --target velisk-harness velisk_bench_data velisk_bench >/dev/null
gen="$build/bin/velisk_bench_data"
# Trees timed: "velisk" is the build dir, "before" BASE.
trees=()
if [ "${BASE_ONLY:-0}" != 1 ]; then trees+=("velisk=$build"); fi
if [ -n "$base" ]; then
  for b in velisk-harness velisk_bench; do
    [ -x "$base/bin/$b" ] || { echo "no $base/bin/$b: build the before tree first" >&2; exit 1; }
  done
  trees=("before=$base" "${trees[@]}")
fi
[ ${#trees[@]} -gt 0 ] || { echo "BASE_ONLY=1 needs BASE" >&2; exit 1; }
# The reference row for the ratios: this build, or the before tree alone.
ref_label="${trees[-1]%%=*}"
two=0
[ ${#trees[@]} -lt 2 ] || two=1

if [ -n "${VELISK_SIDE_DATA:-}" ]; then
  data="$VELISK_SIDE_DATA"
  mkdir -p "$data"
else
  data="$(mktemp -d /tmp/velisk-side-XXXXXX)"
  trap 'rm -rf "$data"' EXIT
fi
bytes=$(bytes_of "$size")
restore_bytes=$(( bytes < 104857600 ? bytes : 104857600 ))

commit_of() {  # the source commit of a build tree
  local src
  src=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$1/CMakeCache.txt" 2>/dev/null)
  git -C "${src:-.}" log -1 --format='%h %s' 2>/dev/null | cut -c1-60 || echo "?"
}

echo "side by side, $(date -u '+%Y-%m-%d %H:%M UTC'), size $size, $repeats runs a row"
echo "cores: $(nproc)   load:$(uptime | sed 's/.*load average://')"
for t in "${trees[@]}"; do echo "${t%%=*}: ${t#*=} ($(commit_of "${t#*=}"))"; done
echo "awk: $(basename "$(readlink -f "$(command -v awk)")")   perl $(perl -e 'print $^V')   $(python3 --version)   $(mlr --version)   $(rg --version | head -1)"

# --- data -------------------------------------------------------------------
csv="$data/people-$size.csv"
json="$data/people-$size.json"
[ -s "$csv" ] || "$gen" csv "$bytes" "$csv"
[ -s "$data/words.txt" ] || "$gen" words 1000 "$data/words.txt"
csv_bytes=$(stat -c %s "$csv")
node - "$data" <<'JS'
const fs = require('node:fs');
const dir = process.argv[2];
const numbering = (text) => ({ type: 'numbering', text, start: 1 });
const split = { separator: { kind: 'comma' }, hasHeader: true };
const columns = [
  { index: 1, mode: numbering('PRENOM_') },
  { index: 2, mode: numbering('NOM_') },
  { index: 3, mode: numbering('EMAIL_') },
];
const words = fs.readFileSync(`${dir}/words.txt`, 'utf8').split('\n').filter(Boolean)
  .map((word, i) => ({ word, replacement: `MOT_${i + 1}` }));
const patterns = ['email', 'phoneFr', 'iban', 'nir', 'mac', 'ip'].map((kind) =>
  ({ kind, enabled: true, text: kind === 'mac' || kind === 'ip' ? '' : kind.toUpperCase() + '_', start: 1 }));
const cases = {
  a: { split, columns },
  b: { split, columns, words },
  c: { split, columns, words, patterns, globalValues: true },
  detect: { split, patterns },
  global: { split, columns, globalValues: true },
  d: { jsonRules: [
    { path: '[].prenom', mode: numbering('PRENOM_') },
    { path: '[].nom', mode: numbering('NOM_') },
    { path: '[].contact.email', mode: numbering('EMAIL_') },
  ] },
  lines: { split: { separator: { kind: 'comma' }, hasHeader: false }, columns: [{ index: 0, mode: numbering('L_') }] },
};
for (const [name, config] of Object.entries(cases)) fs.writeFileSync(`${dir}/case-${name}.json`, JSON.stringify(config));
JS

# --- printing ---------------------------------------------------------------
# Fastest time of the reference row ($ref_label) and of the before tree, per
# case: the ratios of the other rows divide by them.
REF_MIN="" BEFORE_MIN=""
heading() {
  echo
  echo "$1; $(nproc) cores"
  printf '  %-24s %15s %9s %9s %7s %7s %9s  %s\n' who seconds MB/s peak_MiB x_input ratio vs_before note
}
# show WHO MIN MAX INPUT_BYTES PEAK_KIB [NOTE [ROLE]]; an empty INPUT_BYTES
# leaves MB/s and x_input out. ROLE (ref, before or tool; by default from
# WHO) says which ratios the row gets.
show() {
  local role="${7:-}"
  if [ -z "$role" ]; then
    case "$1" in "$ref_label") role=ref ;; before) role=before ;; *) role=tool ;; esac
  fi
  awk -v who="$1" -v a="$2" -v b="$3" -v n="$4" -v k="$5" -v note="${6:-}" -v role="$role" \
      -v ref="$REF_MIN" -v before="$BEFORE_MIN" '
    function fmt(x) { return x < 10 ? sprintf("%.3f", x) : sprintf("%.2f", x) }
    BEGIN {
      rate = (n != "" && a > 0) ? sprintf("%.1f", n / 1e6 / a) : "-"
      times = (n != "" && k > 0) ? sprintf("%.2f", k * 1024 / n) : "-"
      ratio = (role != "ref" && ref > 0) ? sprintf("%.2f", a / ref) : ""
      vs = (role == "tool" && before > 0) ? sprintf("%.2f", a / before) : ""
      printf "  %-24s %15s %9s %9.0f %7s %7s %9s  %s\n", who, fmt(a) "-" fmt(b), rate, k / 1024, times, ratio, vs, note
    }'
}

# velisk_case FILE SETTINGS: the run on each tree, repeats interleaved so that
# both trees see the same load; prints the Velisk rows and sets REF_MIN/BEFORE_MIN.
declare -A FASTEST
velisk_case() {
  local file="$1" settings="$2" key="$3" i t line n
  declare -A runs=()
  for ((i = 0; i < repeats; ++i)); do
    for t in "${trees[@]}"; do
      line=$(node bench/drive_harness.mjs "${t#*=}/bin/velisk-harness" "$file" "$settings") || exit 1
      runs[${t%%=*}]+="$line"$'\n'
    done
  done
  n=$(stat -c %s "$file")
  REF_MIN="" BEFORE_MIN=""
  local -A summary=()
  for t in "${trees[@]}"; do
    mapfile -t lines < <(printf '%s' "${runs[${t%%=*}]}")
    summary[${t%%=*}]=$(summarise_runs "${lines[@]}")
  done
  read -r REF_MIN _ <<<"${summary[$ref_label]}"
  [ "$two" = 0 ] || read -r BEFORE_MIN _ <<<"${summary[before]}"
  for t in "${trees[@]}"; do
    local who=${t%%=*} min max kib entries
    read -r min max kib entries <<<"${summary[$who]}"
    FASTEST[$key.$who]=$min
    show "$who" "$min" "$max" "$n" "$kib" "$entries entries"
  done
}

# tool WHO INPUT COMMAND...: a reference tool's row.
tool() {
  local who="$1" input="$2" min max kib r
  shift 2
  r=$(repeat_command "$@") || exit 1
  read -r min max kib <<<"$r"
  show "$who" "$min" "$max" "$(stat -c %s "$input")" "$kib"
}

has() { [[ "$cases" == *" $1 "* ]]; }
mb() { awk -v n="$1" 'BEGIN { printf "%.0f MB", n / 1e6 }'; }

# --- delimited text -----------------------------------------------------------
# shellcheck disable=SC2016  # programs of awk and mlr, not of the shell
awk_number='NR == 1 { print; next }
  { if (!($2 in p)) p[$2] = "PRENOM_" (++np); if (!($3 in n)) n[$3] = "NOM_" (++nn); if (!($4 in e)) e[$4] = "EMAIL_" (++ne)
    $2 = p[$2]; $3 = n[$3]; $4 = e[$4]; print }'
# shellcheck disable=SC2016
mlr_number='begin { @p = {}; @n = {}; @e = {} }
  if (!haskey(@p, $prenom)) { @p[$prenom] = "PRENOM_" . (length(@p) + 1) }
  if (!haskey(@n, $nom)) { @n[$nom] = "NOM_" . (length(@n) + 1) }
  if (!haskey(@e, $email)) { @e[$email] = "EMAIL_" . (length(@e) + 1) }
  $prenom = @p[$prenom]; $nom = @n[$nom]; $email = @e[$email]'

if has a; then
  heading "(a) 3 numbered columns, $(mb "$csv_bytes") CSV"
  velisk_case "$csv" "$data/case-a.json" a
  tool "perl hash" "$csv" perl bench/reference/replace.pl "$csv"
  tool "awk" "$csv" awk -F, -v OFS=, "$awk_number" "$csv"
  tool "mlr" "$csv" mlr --icsv --ocsv put "$mlr_number" "$csv"
fi
if has b; then
  heading "(b) (a) + 1,000 words"
  velisk_case "$csv" "$data/case-b.json" b
  tool "perl with the words" "$csv" perl bench/reference/replace.pl --words "$data/words.txt" "$csv"
fi
if has c; then
  heading "(c) (b) + the six detections + global values"
  velisk_case "$csv" "$data/case-c.json" c
  tool "perl same substitutions" "$csv" perl bench/reference/replace.pl --words "$data/words.txt" --global --detect "$csv"
fi
if has detect; then
  # Expressions of the same six kinds for ripgrep (its reference, not ours).
  rg_args=(-o --no-filename
    -e '[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}'
    -e '(?:\+33|0)[1-9](?:[ .-]?[0-9]{2}){4}'
    -e '[A-Z]{2}[0-9]{2}(?: ?[A-Z0-9]{4}){2,7}(?: ?[A-Z0-9]{1,4})?'
    -e '[12][0-9]{2}(?:0[1-9]|1[0-2])(?:[0-9]{2}|2A|2B)[0-9]{6}(?:[0-9]{2})?'
    -e '(?:[0-9A-Fa-f]{2}[:-]){5}[0-9A-Fa-f]{2}'
    -e '(?:[0-9]{1,3}\.){3}[0-9]{1,3}')
  heading "the six detections alone"
  velisk_case "$csv" "$data/case-detect.json" detect
  REPEAT_OUT="$data/tool.out" tool "rg -o" "$csv" rg "${rg_args[@]}" "$csv"
  rm -f "$data/tool.out"
fi
if has global; then
  # The values that become global ones: the three columns' distinct values
  # of at least 3 characters (the data is ASCII).
  literals="$data/global-literals-$size.txt"
  [ -s "$literals" ] || awk -F, 'NR > 1 { for (i = 2; i <= 4; ++i) if (length($i) >= 3 && !seen[$i]++) print $i }' "$csv" >"$literals"
  heading "global values: (a) + global values; $(wc -l <"$literals") literals"
  velisk_case "$csv" "$data/case-global.json" global
  REPEAT_OUT="$data/tool.out" tool "grep -F -f" "$csv" env LC_ALL=C grep -F -f "$literals" "$csv"
  REPEAT_OUT="$data/tool.out" tool "grep -o -F -f" "$csv" env LC_ALL=C grep -o -F -f "$literals" "$csv"
  rm -f "$data/tool.out"
  if [ -n "${FASTEST[a.$ref_label]:-}" ]; then
    for t in "${trees[@]}"; do
      who=${t%%=*}
      awk -v w="$who" -v g="${FASTEST[global.$who]}" -v a="${FASTEST[a.$who]}" \
        'BEGIN { printf "  %-24s %7.3f s: the global-value collection, automaton and search (this row less (a))\n", w, g - a }'
    done
  fi
fi

# --- JSON ---------------------------------------------------------------------
if has d; then
  [ -s "$json" ] || "$gen" json "$bytes" "$json"
  json_bytes=$(stat -c %s "$json")
  heading "(d) JSON, 3 field rules, $(mb "$json_bytes") document"
  velisk_case "$json" "$data/case-d.json" d
  # Python holds the whole document as objects, about 6 times the file at
  # 100 MB: it is left out where that would not fit beside the rest.
  avail_kib=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo)
  if [ $(( json_bytes * 10 / 1024 )) -lt "$avail_kib" ]; then
    tool "python json module" "$json" python3 bench/reference/json_rules.py "$json"
  else
    echo "  python json module: left out, $((avail_kib / 1024)) MiB available for about $((json_bytes * 10 / 1048576)) MiB"
  fi
  rm -f "$json"
fi

# --- restoring ----------------------------------------------------------------
if has restore; then
  dir="$data/restore-$restore_bytes"
  [ -s "$dir/text.txt" ] || python3 bench/data_gen/answer_text.py 100000 "$restore_bytes" "$dir"
  text_bytes=$(stat -c %s "$dir/text.txt")
  heading "restoring $(mb "$text_bytes") of answer, 10^5 entries (velisk_bench BM_ReidentifyFiles: each run the mean of 3 restores, file reading left out)"
  declare -A rruns=()
  for ((i = 0; i < repeats; ++i)); do
    for t in "${trees[@]}"; do
      tf=$(mktemp)
      ms=$(VELISK_REID_TEXT="$dir/text.txt" VELISK_REID_TABLE="$dir/table.tsv" /usr/bin/time -f '%M' -o "$tf" \
             "${t#*=}/bin/velisk_bench" --benchmark_filter='^BM_ReidentifyFiles' --benchmark_format=csv 2>/dev/null |
           awk -F, '/BM_ReidentifyFiles/ { print $3 }')
      [ -n "$ms" ] || { echo "velisk_bench BM_ReidentifyFiles gave no time (${t#*=})" >&2; exit 1; }
      rruns[${t%%=*}]+="$ms $(tail -1 "$tf")"$'\n'
      rm -f "$tf"
    done
  done
  REF_MIN="" BEFORE_MIN=""
  declare -A rsum=()
  for t in "${trees[@]}"; do
    rsum[${t%%=*}]=$(printf '%s' "${rruns[${t%%=*}]}" | awk '
      { s = $1 / 1000; if (NR == 1 || s < a) a = s; if (NR == 1 || s > b) b = s; if ($2 > k) k = $2 }
      END { printf "%.3f %.3f %d\n", a, b, k }')
  done
  read -r REF_MIN _ <<<"${rsum[$ref_label]}"
  [ "$two" = 0 ] || read -r BEFORE_MIN _ <<<"${rsum[before]}"
  for t in "${trees[@]}"; do
    read -r min max kib <<<"${rsum[${t%%=*}]}"
    show "${t%%=*}" "$min" "$max" "$text_bytes" "$kib"
  done
  REPEAT_OUT="$data/tool.out" tool "grep -o -F -f" "$dir/text.txt" env LC_ALL=C grep -o -F -f "$dir/literals.txt" "$dir/text.txt"
  rm -f "$data/tool.out"
fi

if has answer; then
  dir="$data/answer-1e6"
  [ -s "$dir/text.txt" ] || python3 bench/data_gen/answer_text.py 1000000 10240 "$dir"
  heading "restoring a $(( ($(stat -c %s "$dir/text.txt") + 500) / 1000 )) KB answer, 10^6-entry table, 3 calls a session (velisk-harness table_import, then reidentify_text)"
  declare -A aruns=()
  for ((i = 0; i < repeats; ++i)); do
    for t in "${trees[@]}"; do
      line=$(node bench/drive_restore.mjs "${t#*=}/bin/velisk-harness" "$dir/table.csv" "$dir/text.txt" 3) || exit 1
      aruns[${t%%=*}]+="$line"$'\n'
    done
  done
  declare -A asum=()
  for t in "${trees[@]}"; do
    # first_min first_max later_min later_max import_min import_max peak table replaced
    mapfile -t alines < <(printf '%s' "${aruns[${t%%=*}]}")
    asum[${t%%=*}]=$(node -e '
      const runs = process.argv.slice(1).map((l) => JSON.parse(l));
      const first = runs.map((r) => r.calls[0]), later = runs.flatMap((r) => r.calls.slice(1));
      const imp = runs.map((r) => r.importSeconds), f = (x) => x.toFixed(3);
      console.log(f(Math.min(...first)), f(Math.max(...first)), f(Math.min(...later)), f(Math.max(...later)),
        f(Math.min(...imp)), f(Math.max(...imp)), Math.max(...runs.map((r) => r.peakKiB ?? 0)), runs[0].tableSize, runs[0].replaced);
    ' "${alines[@]}")
  done
  for part in first later import; do
    case $part in first) col=1 ;; later) col=3 ;; import) col=5 ;; esac
    REF_MIN=$(cut -d' ' -f"$col" <<<"${asum[$ref_label]}")
    BEFORE_MIN=""
    [ "$two" = 0 ] || BEFORE_MIN=$(cut -d' ' -f"$col" <<<"${asum[before]}")
    for t in "${trees[@]}"; do
      who=${t%%=*}
      read -r -a v <<<"${asum[$who]}"
      role=before
      [ "$who" != "$ref_label" ] || role=ref
      show "$who $part" "${v[col - 1]}" "${v[col]}" "" "${v[6]}" "${v[7]} entries, ${v[8]} restored" "$role"
    done
  done
fi

# --- short lines ----------------------------------------------------------------
if has lines; then
  lines_file="$data/lines-$lines_count.csv"
  # Two lower-case letters a line, drawn from a fixed sequence.
  [ -s "$lines_file" ] || perl -e 'my $s = 1; for (1 .. $ARGV[0]) { $s = ($s * 1103515245 + 12345) % 2147483648;
      print chr(97 + $s % 26), chr(97 + int($s / 65536) % 26), "\n" }' "$lines_count" >"$lines_file"
  heading "$lines_count 3-byte lines, each numbered"
  velisk_case "$lines_file" "$data/case-lines.json" lines
  # shellcheck disable=SC2016
  tool "awk" "$lines_file" awk '{ if (!($0 in n)) n[$0] = "L_" (++c); print n[$0] }' "$lines_file"
fi
