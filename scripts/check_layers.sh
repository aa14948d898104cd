#!/usr/bin/env bash
# Refuses an include that points up the layers of src/ (or of the folder given as $1):
#   core < platform < app < commands < startup < shell (shell/ and main.cpp)
# A file may include the project's headers of its own layer and of those below it.
# Within the core, each folder has a rank (core_levels below): a folder may
# include its own headers and those of folders of a lower rank, so that the
# core's folders can form no cycle.
# GTK, GDK, GLib, GIO, WebKit, JavaScriptCore and libsoup headers belong to the
# shell alone. Run by every build and by the unit tests.
set -euo pipefail
src="$(cd "${1:-$(dirname "$0")/../src}" && pwd)"

names=(core platform app commands startup shell)

# Sets `rank` to the layer of a path relative to src/; empty when it names no
# project folder.
rank_of() {
  case "$1" in
    core/*) rank=0 ;;
    platform/*) rank=1 ;;
    app/*) rank=2 ;;
    commands/*) rank=3 ;;
    startup/*) rank=4 ;;
    shell/*) rank=5 ;;
    */*) rank="" ;;
    *) rank=5 ;;  # the program's entry points at the top of src/
  esac
}

# The core's folders from the bottom up, one rank a line; folders of one rank
# include none of each other. "." is the core's own files (result.h, ...).
core_levels=(
  "."
  "lines memory"
  "text"
  "addresses json search"
  "config"
  "patterns split"
  "detect mapping"
  "pseudonyms"
  "engine"
  "export pass reid menu update"
)
declare -A core_rank=()
for level in "${!core_levels[@]}"; do
  for folder in ${core_levels[$level]}; do core_rank[$folder]=$level; done
done

# Sets `folder` and `level` for a path under core/; `level` is empty when the
# folder has no rank.
core_rank_of() {
  local inside="${1#core/}"
  if [[ "$inside" == */* ]]; then folder="${inside%%/*}"; else folder="."; fi
  level="${core_rank[$folder]:-}"
  if [ "$folder" = . ]; then place="core"; else place="core/$folder"; fi
}

desktop_header='^(gtk|gdk|gdk-pixbuf|glib|gobject|gio|webkit|webkit2|jsc|JavaScriptCore|libsoup)([/.-]|$)'
include_line='^([^:]+):([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^>"]+)[>"]'

faults=0
refuse() {
  echo "$1: $2" >&2
  faults=$((faults + 1))
}

sources=()
while IFS= read -r -d '' file; do
  rel="${file#"$src"/}"
  rank_of "$rel"
  if [ -z "$rank" ]; then
    refuse "$rel" "in no layer: give its folder a place in scripts/check_layers.sh"
    continue
  fi
  if [[ "$rel" == core/* ]]; then
    core_rank_of "$rel"
    if [ -z "$level" ]; then
      refuse "$rel" "$place has no rank: give it one in core_levels of scripts/check_layers.sh"
      continue
    fi
  fi
  sources+=("$rel")
done < <(find "$src" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.inc' \) -print0 | sort -z)

cd "$src"
while IFS= read -r line; do
  [[ "$line" =~ $include_line ]] || continue
  rel="${BASH_REMATCH[1]}"
  where="$rel:${BASH_REMATCH[2]}"
  quote="${BASH_REMATCH[3]}"
  header="${BASH_REMATCH[4]}"
  if [[ "$header" =~ $desktop_header ]] && [[ "$rel" != shell/gtk/* ]]; then
    refuse "$where" "<$header>: desktop toolkit headers belong to src/shell/gtk"
    continue
  fi
  target="$header"
  if [ "$quote" = '"' ] && [[ "$header" == ./* || "$header" == *../* ]]; then
    target="$(realpath -m --relative-to=. "$(dirname "$rel")/$header")"
  fi
  [[ "$target" == */* ]] || continue
  rank_of "$target"
  theirs="$rank"
  [ -n "$theirs" ] || continue
  rank_of "$rel"
  if [ "$theirs" -gt "$rank" ]; then
    refuse "$where" "\"$header\": ${names[$rank]} may not include ${names[$theirs]}"
    continue
  fi
  [[ "$rel" == core/* && "$target" == core/* ]] || continue
  core_rank_of "$target"
  their_folder="$folder" their_level="$level" their_place="$place"
  [ -n "$their_level" ] || continue
  core_rank_of "$rel"
  if [ "$their_folder" != "$folder" ] && [ "$their_level" -ge "$level" ]; then
    refuse "$where" "\"$header\": $place (rank $level) may not include $their_place (rank $their_level)"
  fi
done < <([ "${#sources[@]}" -eq 0 ] || grep -HnE '^[[:space:]]*#[[:space:]]*include' "${sources[@]}")

if [ "$faults" -gt 0 ]; then
  echo "layers: $faults fault(s) against core < platform < app < commands < startup < shell, or the core's ranks" >&2
  exit 1
fi
