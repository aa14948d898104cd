#!/usr/bin/env bash
# The tests a ctest log shows run more than once (its output, or the file of
# its -O option): one line each, "name attempts status", the status being that
# of the last attempt (Passed, Failed, Timeout...). ctest writes a line
# "[i/n ]Test #k: name ..... status" for every attempt of --repeat.
set -euo pipefail
awk '
  match($0, /^ *([0-9]+\/[0-9]+ +)?Test +#[0-9]+: /) {
    rest = substr($0, RSTART + RLENGTH)
    name = rest
    sub(/ .*/, "", name)
    status = rest
    sub(/^[^ ]+ +\.* */, "", status)
    sub(/^\*+/, "", status)
    sub(/ +[0-9.]+ sec.*$/, "", status)
    if (!(name in attempts)) order[++count] = name
    attempts[name]++
    last[name] = status
  }
  END {
    for (i = 1; i <= count; i++) {
      name = order[i]
      if (attempts[name] > 1) print name, attempts[name], last[name]
    }
  }
' "$@"
