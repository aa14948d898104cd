# Shared by the benchmark scripts: sizes, reference tools installed on demand,
# and the better of two timed runs (the machine may be shared).

# need_tool COMMAND PACKAGE: installs the Debian package when the command is
# missing. The tools compared against are references only, never dependencies.
need_tool() {
  command -v "$1" >/dev/null && return 0
  local sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "$2" >/dev/null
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

