#!/usr/bin/env bash
# Refuses C++ sources that .clang-format would change (clang-format --dry-run
# -Werror over the tracked sources of src/, tests/, fuzz/ and bench/).
#   --tidy [build dir]  then runs clang-tidy with .clang-tidy over the sources
#                       of src/ named in that build's compile_commands.json
#                       (default build/; configure it with
#                       -DCMAKE_EXPORT_COMPILE_COMMANDS=ON) and refuses any
#                       finding.
#   --fix               rewrites the sources in place instead of refusing them.
set -euo pipefail
cd "$(dirname "$0")/.."

tidy=""
build="build"
fix=""
while [ $# -gt 0 ]; do
  case "$1" in
    --tidy)
      tidy=1
      if [ $# -gt 1 ] && [[ "$2" != --* ]]; then
        build="$2"
        shift
      fi
      ;;
    --fix) fix=1 ;;
    *)
      echo "usage: $0 [--fix] [--tidy [build dir]]" >&2
      exit 2
      ;;
  esac
  shift
done

# The tracked sources; outside a git checkout, every source under the folders.
# Fixtures (*.inc) are data, not code.
folders=(src tests fuzz bench)
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- "${folders[@]/%//*.cpp}" "${folders[@]/%//*.h}")
else
  mapfile -t files < <(find "${folders[@]}" -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
fi
[ "${#files[@]}" -gt 0 ] || { echo "format: no sources found" >&2; exit 1; }

jobs="$(nproc 2>/dev/null || echo 2)"
if [ -n "$fix" ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 16 -P "$jobs" clang-format -i
else
  if ! printf '%s\0' "${files[@]}" | xargs -0 -n 16 -P "$jobs" clang-format --dry-run -Werror; then
    echo "format: the files above differ from .clang-format ($0 --fix rewrites them;" \
      "$(clang-format --version | sed 's/.*version \([0-9.]*\).*/clang-format \1/')," \
      "the sources are kept alike for clang-format 14 and 19)" >&2
    exit 1
  fi
fi

[ -n "$tidy" ] || exit 0
commands="$build/compile_commands.json"
if [ ! -f "$commands" ]; then
  echo "tidy: no $commands (configure $build with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)" >&2
  exit 1
fi
# The project's own sources of src/ that the build compiles (not the
# generated ones, nor the vendored ones it compiles from elsewhere).
here="$(pwd)"
mapfile -t units < <(grep -o '"file": *"[^"]*"' "$commands" | sed 's/.*"file": *"//; s/"$//' |
  grep "^$here/src/.*\.cpp$" | sort -u)
[ "${#units[@]}" -gt 0 ] || { echo "tidy: $commands names no source of src/" >&2; exit 1; }
# A .clang-tidy this clang-tidy cannot read leaves it its default checks, unseen.
if ! clang-tidy --list-checks -p "$build" "${units[0]}" 2>/dev/null | grep -q 'bugprone-'; then
  echo "tidy: $(clang-tidy --version | grep -o 'version [0-9.]*') runs none of .clang-tidy's checks (cannot it read the file?)" >&2
  exit 1
fi
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
# --quiet drops the counts of suppressed warnings; findings stay.
printf '%s\0' "${units[@]}" | xargs -0 -n 4 -P "$jobs" clang-tidy --quiet -p "$build" >"$log" 2>/dev/null || true
if grep -qE '(warning|error): ' "$log"; then
  cat "$log"
  echo "tidy: $(grep -cE '(warning|error): ' "$log") finding(s)" >&2
  exit 1
fi
