# shellcheck shell=bash
# Shared by the benchmark scripts: sizes, reference tools installed on demand,
# the better of two timed runs (the machine may be shared), and repeated runs
# reported as the fastest and the slowest.

# need_package PACKAGE: installs the Debian package when it is not. The tools
# compared against are references only, never dependencies.
need_package() {
  dpkg -s "$1" >/dev/null 2>&1 && return 0
  local sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  # A fresh machine may not have read the package lists yet.
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "$1" >/dev/null 2>&1 ||
    { "${sudo_cmd[@]}" apt-get update >/dev/null && "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "$1" >/dev/null; }
}

# need_tool COMMAND PACKAGE: installs the package when the command is missing.
need_tool() {
  command -v "$1" >/dev/null && return 0
  need_package "$2"
}

bytes_of() {
  case "$1" in
    *G) echo $(( ${1%G} * 1024 * 1024 * 1024 )) ;;
    *M) echo $(( ${1%M} * 1000 * 1000 )) ;;
    *) echo "$1" ;;
  esac
}

# Better of two runs of the harness ($harness) on FILE with the SETTINGS file:
# the shortest run, as the JSON line of bench/drive_harness.mjs.
best_case() {
  local file="$1" settings="$2" best="" line
  for _ in 1 2; do
    line=$(node bench/drive_harness.mjs "$harness" "$file" "$settings")
    if [ -z "$best" ] || node -e 'const [a,b]=process.argv.slice(1).map(JSON.parse); process.exit(a.runSeconds<b.runSeconds?0:1)' "$line" "$best"; then
      best="$line"
    fi
  done
  echo "$best"
}

# Seconds of the faster of two runs of a command (its output discarded), and the peak KiB of that run.
best_command() {
  local best_s="" best_kib="" t
  for _ in 1 2; do
    t=$( { /usr/bin/time -f '%e %M' "$@" >/dev/null; } 2>&1 | tail -1)
    if [ -z "$best_s" ] || awk -v a="${t% *}" -v b="$best_s" 'BEGIN{exit !(a<b)}'; then
      best_s="${t% *}"
      best_kib="${t#* }"
    fi
  done
  echo "$best_s $best_kib"
}


# summarise_runs LINE...: the JSON lines of bench/drive_harness.mjs as
# "min_s max_s peak_KiB table_size": the fastest and the slowest run, the
# largest peak of the harness (opening included), the first run's table size.
summarise_runs() {
  node -e '
    const runs = process.argv.slice(1).map((l) => JSON.parse(l));
    const t = runs.map((r) => r.runSeconds);
    console.log(Math.min(...t).toFixed(3), Math.max(...t).toFixed(3),
      Math.max(...runs.map((r) => r.peakKiB ?? 0)), runs[0].tableSize);
  ' "$@"
}

# repeat_case HARNESS FILE SETTINGS: REPEATS (default 3) runs of
# bench/drive_harness.mjs, each in a fresh harness, summarised as above.
repeat_case() {
  local harness="$1" file="$2" settings="$3" lines=() line i
  for ((i = 0; i < ${REPEATS:-3}; ++i)); do
    line=$(node bench/drive_harness.mjs "$harness" "$file" "$settings") || return 1
    lines+=("$line")
  done
  summarise_runs "${lines[@]}"
}

# repeat_command COMMAND...: REPEATS (default 3) runs of the command, its
# output into $REPEAT_OUT (default /dev/null; GNU grep stops at the first
# match when it writes there, so grep gets a file). Prints
# "min_s max_s peak_KiB". A failing command stops the benchmark.
repeat_command() {
  local out="${REPEAT_OUT:-/dev/null}" tf start end kib=0 min="" max="" i k t
  tf="$(mktemp)"
  for ((i = 0; i < ${REPEATS:-3}; ++i)); do
    start=$(date +%s%N)
    if ! /usr/bin/time -f '%M' -o "$tf" "$@" >"$out"; then
      echo "failed: $*" >&2
      rm -f "$tf"
      return 1
    fi
    end=$(date +%s%N)
    t=$(( end - start ))
    k=$(tail -1 "$tf")
    [ -z "$min" ] || [ "$t" -lt "$min" ] && min=$t
    [ -z "$max" ] || [ "$t" -gt "$max" ] && max=$t
    [ "$k" -gt "$kib" ] && kib=$k
  done
  rm -f "$tf"
  awk -v a="$min" -v b="$max" -v k="$kib" 'BEGIN { printf "%.3f %.3f %d\n", a / 1e9, b / 1e9, k }'
}
