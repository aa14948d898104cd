#!/usr/bin/env bash
# Velisk beside the tools a user would pick instead, on the same generated
# data, in one run (Velisk through velisk-harness `anonymize`, unless said):
#   a        3 numbered columns, on 8 threads and on 1
#                                    vs  a one-thread split-and-hash floor, perl, mawk, mlr
#   b        a + 1,000 words         vs  perl with the words
#   c        b + the six detections + global values: every rule at once (its peak)
#                                    vs  perl doing the same substitutions
#   detect   the six detections alone, on 8 threads and on 1
#                                    vs  rg -o with like expressions
#   global   a + global values       vs  grep -F -f / grep -o -F -f with the same literals
#   d        JSON, 3 field rules, on 8 threads and on 1
#                                    vs  a simdjson parse and walk of every value, Python's json
#   dall     JSON, the 3 field rules + words + detections + global values (its peak)
#   restore  restoring 100 MB, 10^5 entries: in-process (velisk_bench's
#            BM_ReidentifyFiles) and through velisk-harness reidentify_text
#                                    vs  grep -o -F -f
#   answer   a 10 KB answer against a 10^6-entry table, first and later calls
#            in one harness session (table_import, then reidentify_text)
#   lines    10 million 3-byte lines numbered, on 8 threads and on 1
#                                    vs  mawk numbering every line
# Each row: wall seconds and CPU seconds (user + system, every thread) as the
# fastest-slowest of REPEATS rounds, MB/s of the fastest wall time, the peak
# resident memory and its multiple of the input, and the row's fastest wall
# and CPU times over those of the group's first Velisk row (> 1: more than
# Velisk). The rounds are interleaved: round 1 of every row, then round 2…,
# so that every row sees the same load. The reference tools are installed
# when missing, for the benchmark only.
#
#   bench/side_by_side.sh [build dir, default build-rel] [size, default 100M]
#
# The trees are not built: build them beforehand (velisk-harness,
# velisk_bench, velisk_bench_data), or set BUILD=1 to have this build dir
# configured (if need be) and built first.
#
# Environment:
#   BASE=DIR          another build tree (its velisk-harness and velisk_bench):
#                     adds a "before" row beside every Velisk row
#   BASE_ONLY=1       time only BASE's Velisk (the build dir still supplies the
#                     data generator)
#   REPEATS=3         rounds per row
#   CASES="a b c detect global d dall restore answer lines"   the groups to run
#   LINES=10000000    lines of the short-line case
#   VELISK_SIDE_DATA=DIR   keeps the generated files there (reused by later runs)
#   BUILD=1, JOBS=2   build the build dir first, with that many jobs
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build="${1:-build-rel}"
size="${2:-100M}"
repeats="${REPEATS:-3}"
cases=" ${CASES:-a b c detect global d dall restore answer lines} "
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
need_tool mawk mawk

if [ "${BUILD:-0}" = 1 ]; then
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELISK_DESKTOP=OFF >/dev/null
  fi
  cmake --build "$build" -j"${JOBS:-2}" --target velisk-harness velisk_bench_data velisk_bench >/dev/null
fi
gen="$build/bin/velisk_bench_data"
[ -x "$gen" ] || { echo "no $gen: build $build first, or set BUILD=1" >&2; exit 1; }
# Trees timed: "velisk" is the build dir, "before" BASE.
trees=()
if [ "${BASE_ONLY:-0}" != 1 ]; then trees+=("velisk=$build"); fi
if [ -n "$base" ]; then trees=("before=$base" "${trees[@]}"); fi
[ ${#trees[@]} -gt 0 ] || { echo "BASE_ONLY=1 needs BASE" >&2; exit 1; }
for t in "${trees[@]}"; do
  for b in velisk-harness velisk_bench; do
    [ -x "${t#*=}/bin/$b" ] || { echo "no ${t#*=}/bin/$b: build that tree first" >&2; exit 1; }
  done
done

if [ -n "${VELISK_SIDE_DATA:-}" ]; then
  data="$VELISK_SIDE_DATA"
  mkdir -p "$data"
else
  data="$(mktemp -d /tmp/velisk-side-XXXXXX)"
  trap 'rm -rf "$data"' EXIT
fi
bytes=$(bytes_of "$size")
restore_bytes=$(( bytes < 104857600 ? bytes : 104857600 ))

# The reference programs, built here with the system's compiler: they are
# the benchmark's, not the project's. simdjson's only where its package is.
refs="$data/reference"
mkdir -p "$refs"
cxx="${CXX:-c++}"
build_reference() {  # NAME [compiler flags...]
  local name="$1"
  shift
  [ "$refs/$name" -nt "bench/reference/$name.cpp" ] ||
    "$cxx" -O2 -std=c++20 -o "$refs/$name" "bench/reference/$name.cpp" "$@"
}
build_reference split_hash_floor
simdjson_walk=""
if need_package libsimdjson-dev; then
  # shellcheck disable=SC2046  # the flags are words
  build_reference simdjson_walk $(pkg-config --cflags --libs simdjson) && simdjson_walk="$refs/simdjson_walk"
fi

commit_of() {  # the source commit of a build tree
  local src
  src=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$1/CMakeCache.txt" 2>/dev/null)
  git -C "${src:-.}" log -1 --format='%h %s' 2>/dev/null | cut -c1-60 || echo "?"
}

echo "side by side, $(date -u '+%Y-%m-%d %H:%M UTC'), size $size, $repeats rounds a row, interleaved"
echo "cores: $(nproc)   load:$(uptime | sed 's/.*load average://')"
for t in "${trees[@]}"; do echo "${t%%=*}: ${t#*=} ($(commit_of "${t#*=}"))"; done
echo "mawk $(mawk -W version 2>&1 | head -1 | awk '{ print $2 }')   perl $(perl -e 'print $^V')   $(python3 --version)   $(mlr --version)   $(rg --version | head -1)   $(grep --version | head -1)"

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
const jsonRules = [
  { path: '[].prenom', mode: numbering('PRENOM_') },
  { path: '[].nom', mode: numbering('NOM_') },
  { path: '[].contact.email', mode: numbering('EMAIL_') },
];
const cases = {
  a: { split, columns },
  b: { split, columns, words },
  c: { split, columns, words, patterns, globalValues: true },
  detect: { split, patterns },
  global: { split, columns, globalValues: true },
  d: { jsonRules },
  dall: { jsonRules, words, patterns, globalValues: true },
  lines: { split: { separator: { kind: 'comma' }, hasHeader: false }, columns: [{ index: 0, mode: numbering('L_') }] },
};
for (const [name, config] of Object.entries(cases)) fs.writeFileSync(`${dir}/case-${name}.json`, JSON.stringify(config));
JS

# --- rows -------------------------------------------------------------------
# A group is a list of rows, each a command that prints one line per row it
# times: "WHO<TAB>wall_s<TAB>cpu_s<TAB>peak_KiB<TAB>note". Every round runs
# each command once, in order.
group_cmds=()
group_input=0
group_ratios=1
group_begin() {  # TITLE INPUT_BYTES (0: no MB/s nor x_input) [noratio]
  echo
  echo "$1; $(nproc) cores"
  printf '  %-30s %15s %15s %8s %9s %7s %7s %7s  %s\n' who wall_s cpu_s MB/s peak_MiB x_input wall_x cpu_x note
  group_cmds=()
  group_input="$2"
  group_ratios=1
  [ "${3:-}" != noratio ] || group_ratios=0
}
row() { group_cmds+=("$(printf '%q ' "$@")"); }

group_end() {
  local out i c
  out="$(mktemp)"
  for ((i = 0; i < repeats; ++i)); do
    for c in "${group_cmds[@]}"; do
      eval "$c" >>"$out" || { rm -f "$out"; exit 1; }
    done
  done
  # The first row of the group that is Velisk's (this build's, or the before
  # tree's alone) is the one the others are set against.
  awk -F'\t' -v n="$group_input" -v ref_who="$ref_label" -v ratios="$group_ratios" '
    function fmt(x) { return x < 10 ? sprintf("%.3f", x) : sprintf("%.2f", x) }
    !($1 in seen) { seen[$1] = 1; order[++rows] = $1; wmin[$1] = $2; wmax[$1] = $2; cmin[$1] = $3; cmax[$1] = $3; kib[$1] = $4 }
    {
      if ($2 < wmin[$1]) wmin[$1] = $2
      if ($2 > wmax[$1]) wmax[$1] = $2
      if ($3 < cmin[$1]) cmin[$1] = $3
      if ($3 > cmax[$1]) cmax[$1] = $3
      if ($4 > kib[$1]) kib[$1] = $4
      note[$1] = $5
    }
    END {
      for (r = 1; r <= rows && ratios; ++r) if (ref == "" && index(order[r], ref_who) == 1) ref = order[r]
      for (r = 1; r <= rows; ++r) {
        w = order[r]
        rate = (n > 0 && wmin[w] > 0) ? sprintf("%.1f", n / 1e6 / wmin[w]) : "-"
        times = (n > 0 && kib[w] > 0) ? sprintf("%.2f", kib[w] * 1024 / n) : "-"
        wx = (ref != "" && w != ref && wmin[ref] > 0) ? sprintf("%.2f", wmin[w] / wmin[ref]) : ""
        cx = (ref != "" && w != ref && cmin[ref] > 0) ? sprintf("%.2f", cmin[w] / cmin[ref]) : ""
        printf "  %-30s %15s %15s %8s %9.0f %7s %7s %7s  %s\n", w, fmt(wmin[w]) "-" fmt(wmax[w]),
          fmt(cmin[w]) "-" fmt(cmax[w]), rate, kib[w] / 1024, times, wx, cx, note[w]
      }
    }' "$out"
  rm -f "$out"
}
# The reference row's name: this build's Velisk, or the before tree's alone.
ref_label="${trees[-1]%%=*}"

# velisk_run WHO HARNESS FILE SETTINGS [VAR=VALUE...]: one anonymize run.
velisk_run() {
  local who="$1" harness="$2" file="$3" settings="$4" line
  shift 4
  line=$(env "$@" node bench/drive_harness.mjs "$harness" "$file" "$settings") || return 1
  node -e '
    const [who, line] = process.argv.slice(1);
    const r = JSON.parse(line);
    const redo = r.chunksRedone == null ? "" : `, ${r.chunksRedone} chunks redone, ${r.oneThreadRestarts} one-thread restarts`;
    console.log([who, r.runSeconds.toFixed(3), r.runCpuSeconds.toFixed(3), r.peakKiB ?? 0, `${r.tableSize} entries${redo}`].join("\t"));
  ' "$who" "$line"
}
# velisk_rows LABEL FILE SETTINGS [VAR=VALUE...]: the run's row on every tree.
velisk_rows() {
  local label="$1" t
  shift
  for t in "${trees[@]}"; do row velisk_run "${t%%=*}${label:+ $label}" "${t#*=}/bin/velisk-harness" "$@"; done
}
# tool_run WHO OUT COMMAND...: a reference tool, its output into OUT
# (/dev/null, or a file: GNU grep stops at the first match when it writes
# to /dev/null).
tool_run() {
  local who="$1" out="$2" tf start end r
  shift 2
  tf="$(mktemp)"
  start=$(date +%s%N)
  if ! /usr/bin/time -f '%U %S %M' -o "$tf" "$@" >"$out"; then
    echo "failed: $*" >&2
    rm -f "$tf"
    return 1
  fi
  end=$(date +%s%N)
  r=$(tail -1 "$tf")
  rm -f "$tf"
  awk -v who="$who" -v ns=$(( end - start )) -v r="$r" \
    'BEGIN { split(r, f, " "); printf "%s\t%.3f\t%.2f\t%d\t\n", who, ns / 1e9, f[1] + f[2], f[3] }'
}
tool() {  # WHO COMMAND...
  local who="$1"
  shift
  row tool_run "$who" /dev/null "$@"
}
tool_to_file() {  # WHO COMMAND...
  local who="$1"
  shift
  row tool_run "$who" "$data/tool.out" "$@"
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
  group_begin "(a) 3 numbered columns, $(mb "$csv_bytes") CSV" "$csv_bytes"
  velisk_rows "8 threads" "$csv" "$data/case-a.json" VELISK_RUN_THREADS=8
  velisk_rows "1 thread" "$csv" "$data/case-a.json" VELISK_RUN_THREADS=1
  tool "split-and-hash floor" "$refs/split_hash_floor" "$csv"
  tool "perl hash" perl bench/reference/replace.pl "$csv"
  tool "mawk" mawk -F, -v OFS=, "$awk_number" "$csv"
  tool "mlr" mlr --icsv --ocsv put "$mlr_number" "$csv"
  group_end
fi
if has b; then
  group_begin "(b) (a) + 1,000 words" "$csv_bytes"
  velisk_rows "" "$csv" "$data/case-b.json"
  tool "perl with the words" perl bench/reference/replace.pl --words "$data/words.txt" "$csv"
  group_end
fi
if has c; then
  group_begin "(c) (b) + the six detections + global values: every rule at once" "$csv_bytes"
  velisk_rows "" "$csv" "$data/case-c.json"
  tool "perl same substitutions" perl bench/reference/replace.pl --words "$data/words.txt" --global --detect "$csv"
  group_end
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
  group_begin "the six detections alone" "$csv_bytes"
  velisk_rows "8 threads" "$csv" "$data/case-detect.json" VELISK_RUN_THREADS=8
  velisk_rows "1 thread" "$csv" "$data/case-detect.json" VELISK_RUN_THREADS=1
  tool_to_file "rg -o" rg "${rg_args[@]}" "$csv"
  group_end
  rm -f "$data/tool.out"
fi
if has global; then
  # The values that become global ones: the three columns' distinct values
  # of at least 3 characters (the data is ASCII).
  literals="$data/global-literals-$size.txt"
  [ -s "$literals" ] || awk -F, 'NR > 1 { for (i = 2; i <= 4; ++i) if (length($i) >= 3 && !seen[$i]++) print $i }' "$csv" >"$literals"
  group_begin "global values: (a) + global values; $(wc -l <"$literals") literals" "$csv_bytes"
  velisk_rows "" "$csv" "$data/case-global.json"
  tool_to_file "grep -F -f" env LC_ALL=C grep -F -f "$literals" "$csv"
  tool_to_file "grep -o -F -f" env LC_ALL=C grep -o -F -f "$literals" "$csv"
  group_end
  rm -f "$data/tool.out"
fi

# --- JSON ---------------------------------------------------------------------
if has d || has dall; then
  [ -s "$json" ] || "$gen" json "$bytes" "$json"
  json_bytes=$(stat -c %s "$json")
fi
if has d; then
  group_begin "(d) JSON, 3 field rules, $(mb "$json_bytes") document" "$json_bytes"
  velisk_rows "8 threads" "$json" "$data/case-d.json" VELISK_RUN_THREADS=8
  velisk_rows "1 thread" "$json" "$data/case-d.json" VELISK_RUN_THREADS=1
  if [ -n "$simdjson_walk" ]; then
    tool "simdjson parse and walk" "$simdjson_walk" "$json"
  else
    echo "  simdjson parse and walk: left out, libsimdjson-dev is not installed"
  fi
  # Python holds the whole document as objects, about 6 times the file at
  # 100 MB: it is left out where that would not fit beside the rest.
  avail_kib=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo)
  if [ $(( json_bytes * 10 / 1024 )) -lt "$avail_kib" ]; then
    tool "python json module" python3 bench/reference/json_rules.py "$json"
  else
    echo "  python json module: left out, $((avail_kib / 1024)) MiB available for about $((json_bytes * 10 / 1048576)) MiB"
  fi
  group_end
fi
if has dall; then
  group_begin "(dall) JSON, the 3 field rules + 1,000 words + the six detections + global values: every rule at once" "$json_bytes"
  velisk_rows "" "$json" "$data/case-dall.json"
  group_end
fi
if has d || has dall; then rm -f "$json"; fi

# --- restoring ----------------------------------------------------------------
# reidentify_bench WHO BENCH DIR: velisk_bench's restoring of the files, each
# row the mean of its 3 restores (file reading left out), CPU of the process.
restore_in_process() {
  local who="$1" bench="$2" dir="$3" tf r
  tf=$(mktemp)
  r=$(VELISK_REID_TEXT="$dir/text.txt" VELISK_REID_TABLE="$dir/table.tsv" /usr/bin/time -f '%M' -o "$tf" \
        "$bench" --benchmark_filter='^BM_ReidentifyFiles' --benchmark_format=csv 2>/dev/null |
      awk -F, '/BM_ReidentifyFiles/ { print $3 / 1000, $4 / 1000 }')
  [ -n "$r" ] || { echo "velisk_bench BM_ReidentifyFiles gave no time ($bench)" >&2; rm -f "$tf"; return 1; }
  printf '%s\t%s\t%s\t%s\t%s\n' "$who" "${r% *}" "${r#* }" "$(tail -1 "$tf")" "mean of 3 restores"
  rm -f "$tf"
}
# restore_call WHO HARNESS DIR: one harness session, the table imported, then
# the answer restored twice through reidentify_text: the first call builds
# the restoring's index, the second finds it kept. A call's wall time runs
# from the first byte of its request written to the last byte of its reply
# read, its CPU time is the harness's alone; the client makes the request's
# bytes before the clock starts and reads the reply as JSON after it stops
# (bench/drive_restore.mjs). The note names the restored text's SHA-256.
restore_call() {
  local who="$1" harness="$2" dir="$3" line
  line=$(node bench/drive_restore.mjs "$harness" "$dir/table.csv" "$dir/text.txt" 2) || return 1
  node -e '
    const [who, line] = process.argv.slice(1);
    const r = JSON.parse(line);
    const note = `${r.tableSize} entries, ${r.replaced} restored, reply ${r.replyBytes} B, text sha256 ${r.textSha256.slice(0, 12)}`;
    console.log([`${who}, 1st call`, r.calls[0].toFixed(3), r.cpu[0].toFixed(3), r.peakKiB ?? 0, note].join("\t"));
    console.log([`${who}, 2nd call`, r.calls[1].toFixed(3), r.cpu[1].toFixed(3), r.peakKiB ?? 0, note].join("\t"));
  ' "$who" "$line"
}
if has restore; then
  dir="$data/restore-$restore_bytes"
  [ -s "$dir/text.txt" ] || python3 bench/data_gen/answer_text.py 100000 "$restore_bytes" "$dir"
  text_bytes=$(stat -c %s "$dir/text.txt")
  group_begin "restoring $(mb "$text_bytes") of answer, 10^5 entries" "$text_bytes"
  for t in "${trees[@]}"; do row restore_in_process "${t%%=*} in-process" "${t#*=}/bin/velisk_bench" "$dir"; done
  for t in "${trees[@]}"; do row restore_call "${t%%=*} reidentify_text" "${t#*=}/bin/velisk-harness" "$dir"; done
  tool_to_file "grep -o -F -f" env LC_ALL=C grep -o -F -f "$dir/literals.txt" "$dir/text.txt"
  group_end
  rm -f "$data/tool.out"
fi

# answer_session WHO HARNESS DIR: 3 calls of reidentify_text in one session,
# each timed as restore_call times its calls.
answer_session() {
  local who="$1" harness="$2" dir="$3" line
  line=$(node bench/drive_restore.mjs "$harness" "$dir/table.csv" "$dir/text.txt" 3) || return 1
  node -e '
    const [who, line] = process.argv.slice(1);
    const r = JSON.parse(line);
    const note = `${r.tableSize} entries, ${r.replaced} restored`;
    console.log([`${who} import`, r.importSeconds.toFixed(3), r.importCpuSeconds.toFixed(3), r.peakKiB ?? 0, "table_import"].join("\t"));
    console.log([`${who} first call`, r.calls[0].toFixed(3), r.cpu[0].toFixed(3), r.peakKiB ?? 0, note].join("\t"));
    const later = r.calls.slice(1), cpu = r.cpu.slice(1);
    const i = later.indexOf(Math.min(...later));
    console.log([`${who} later calls`, later[i].toFixed(3), cpu[i].toFixed(3), r.peakKiB ?? 0, note].join("\t"));
  ' "$who" "$line"
}
if has answer; then
  dir="$data/answer-1e6"
  [ -s "$dir/text.txt" ] || python3 bench/data_gen/answer_text.py 1000000 10240 "$dir"
  group_begin "restoring a $(( ($(stat -c %s "$dir/text.txt") + 500) / 1000 )) KB answer, 10^6-entry table, 3 calls a session (velisk-harness table_import, then reidentify_text)" 0 noratio
  for t in "${trees[@]}"; do row answer_session "${t%%=*}" "${t#*=}/bin/velisk-harness" "$dir"; done
  group_end
fi

# --- short lines ----------------------------------------------------------------
if has lines; then
  lines_file="$data/lines-$lines_count.csv"
  # Two lower-case letters a line, drawn from a fixed sequence.
  [ -s "$lines_file" ] || perl -e 'my $s = 1; for (1 .. $ARGV[0]) { $s = ($s * 1103515245 + 12345) % 2147483648;
      print chr(97 + $s % 26), chr(97 + int($s / 65536) % 26), "\n" }' "$lines_count" >"$lines_file"
  group_begin "$lines_count 3-byte lines, each numbered" "$(stat -c %s "$lines_file")"
  velisk_rows "8 threads" "$lines_file" "$data/case-lines.json" VELISK_RUN_THREADS=8
  velisk_rows "1 thread" "$lines_file" "$data/case-lines.json" VELISK_RUN_THREADS=1
  # shellcheck disable=SC2016
  tool "mawk" mawk '{ if (!($0 in n)) n[$0] = "L_" (++c); print n[$0] }' "$lines_file"
  group_end
fi
