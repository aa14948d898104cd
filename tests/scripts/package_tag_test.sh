#!/usr/bin/env bash
# The release tag scripts/package.sh puts in the package's version, read from
# os-release files of several systems: Debian's numbered releases, testing,
# other systems, and a file that names no release (refused with a word).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
faults=0

# os-release lines ('|' between them), expected tag ("" for a refusal).
cases=(
  'ID=debian|VERSION_ID="12"|VERSION_CODENAME=bookworm' 'deb12u1'
  'PRETTY_NAME="Debian GNU/Linux 13 (trixie)"|VERSION_ID="13"|VERSION_CODENAME=trixie|ID=debian' 'deb13u1'
  'ID=debian|VERSION_CODENAME=forky' 'debforky'
  'ID=ubuntu|ID_LIKE=debian|VERSION_ID="24.04"|VERSION_CODENAME=noble' 'ubuntu24.04'
  "ID='linuxmint'|VERSION_ID=\"22.1\"" 'linuxmint22.1'
  'ID=Some_OS|VERSION_ID="1 (Beta)"' 'someos1beta'
  'NAME="Something"' ''
  '' ''
)
for ((i = 0; i < ${#cases[@]}; i += 2)); do
  tr '|' '\n' <<<"${cases[i]}" >"$work/os-release"
  want="${cases[i + 1]}"
  if got="$(VELISK_OS_RELEASE="$work/os-release" "$root/scripts/package.sh" --tag 2>"$work/err")"; then
    status=0
  else
    status=$?
  fi
  if [ -n "$want" ]; then
    [ "$status" -eq 0 ] && [ "$got" = "$want" ] || { echo "[${cases[i]}]: got '$got' (exit $status), expected '$want'" >&2; faults=$((faults + 1)); }
  else
    [ "$status" -ne 0 ] && grep -q VELISK_RELEASE_TAG "$work/err" || { echo "[${cases[i]}]: got '$got' (exit $status), expected a refusal naming VELISK_RELEASE_TAG" >&2; faults=$((faults + 1)); }
  fi
done
# A missing file is refused too; the tag given by hand wins, and is checked.
VELISK_OS_RELEASE="$work/none" "$root/scripts/package.sh" --tag >/dev/null 2>&1 && { echo "a missing os-release gave a tag" >&2; faults=$((faults + 1)); }
[ "$(VELISK_RELEASE_TAG=deb13u2 VELISK_OS_RELEASE="$work/none" "$root/scripts/package.sh" --tag)" = deb13u2 ] || { echo "VELISK_RELEASE_TAG is not taken" >&2; faults=$((faults + 1)); }
VELISK_RELEASE_TAG='deb 13/x' "$root/scripts/package.sh" --tag >/dev/null 2>&1 && { echo "a tag with a space and a slash was taken" >&2; faults=$((faults + 1)); }
[ "$faults" -eq 0 ] || exit 1
