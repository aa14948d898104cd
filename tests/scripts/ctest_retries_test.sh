#!/usr/bin/env bash
# scripts/ctest_retries.sh on a log of ctest --repeat until-pass -j: every test
# with more than one result line is named, once, with its count of attempts and
# the status of its last one; a test run once, and test output that merely
# quotes a result line, are not.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
expected='e2e.never 3 Failed
e2e.once 2 Passed
e2e.missing 2 Not Run
e2e.slow_once 2 Passed'
actual="$("$root/scripts/ctest_retries.sh" "$root/tests/fixtures/ctest/repeat_until_pass.log")"
if [[ "$actual" != "$expected" ]]; then
  printf 'expected:\n%s\nactual:\n%s\n' "$expected" "$actual" >&2
  exit 1
fi
# A run with no attempt beyond the first names nothing.
none="$(grep -v '^    Test' "$root/tests/fixtures/ctest/repeat_until_pass.log" | "$root/scripts/ctest_retries.sh")"
if [[ -n "$none" ]]; then
  printf 'expected nothing, got:\n%s\n' "$none" >&2
  exit 1
fi
