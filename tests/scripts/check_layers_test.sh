#!/usr/bin/env bash
# scripts/check_layers.sh on small source trees: each case writes one file
# that includes one header (the header itself is written too) and expects the
# tree accepted, or refused with a message naming the fault.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# file | the header it includes | "ok" or a piece of the refusal
cases=(
  'core/engine/a.cpp|core/json/scan.h|ok'
  'core/json/a.cpp|core/json/scan.h|ok'
  'core/json/a.cpp|core/result.h|ok'
  'core/json/a.cpp|core/engine/issuer.h|core/json (rank 3) may not include core/engine (rank 8)'
  'core/json/a.cpp|core/search/search.h|core/json (rank 3) may not include core/search (rank 3)'
  'core/result.h|core/text/utf8.h|core (rank 0) may not include core/text (rank 2)'
  'core/json/a.cpp|../engine/issuer.h|may not include core/engine'
  'core/newfolder/a.cpp|core/result.h|core/newfolder has no rank'
  'app/a.cpp|core/engine/issuer.h|ok'
  'platform/a.cpp|app/state.h|platform may not include app'
  'app/a.cpp|gtk/gtk.h|desktop toolkit headers belong to src/shell/gtk'
  'elsewhere/a.cpp|core/result.h|in no layer'
)

faults=0
for entry in "${cases[@]}"; do
  IFS='|' read -r file header expected <<<"$entry"
  tree="$work/src"
  rm -rf "$tree"
  mkdir -p "$tree/$(dirname "$file")"
  if [[ "$header" == ../* ]]; then
    target="$(realpath -m --relative-to="$tree" "$tree/$(dirname "$file")/$header")"
  else
    target="$header"
  fi
  mkdir -p "$tree/$(dirname "$target")"
  printf '#pragma once\n' >"$tree/$target"
  printf '#include "%s"\n' "$header" >>"$tree/$file"
  status=0
  out="$(bash "$root/scripts/check_layers.sh" "$tree" 2>&1)" || status=$?
  if [ "$expected" = ok ]; then
    [ "$status" -eq 0 ] && continue
  elif [ "$status" -ne 0 ] && [[ "$out" == *"$expected"* ]]; then
    continue
  fi
  printf '%s including "%s": expected %s, got (exit %d):\n%s\n' "$file" "$header" "$expected" "$status" "$out" >&2
  faults=$((faults + 1))
done
[ "$faults" -eq 0 ]
