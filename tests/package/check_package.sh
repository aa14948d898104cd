#!/usr/bin/env bash
# Checks Velisk's Debian package as a user's system receives it, unpacked into
# a scratch root (dpkg -x):
#   - it holds the program, its menu entry, its metainfo and its icons, and
#     nothing else; the desktop name is the same in each of them;
#   - desktop-file-validate and appstreamcli accept the entry and the metainfo;
#   - every library the program links resolves to a package named in Depends,
#     and Depends names no build package;
#   - the program is hardened: position-independent, relocations read-only and
#     bound at start, the stack protector and fortified calls in use;
#   - what Debian's policy asks: a machine-readable copyright naming every
#     component compiled in, with its licence, a changelog of this version, a
#     manual page; lintian finds no error and no warning;
#   - the package is reproducible: every file dated by the last commit, and a
#     second build of the same sources gives the same bytes.
# Usage: tests/package/check_package.sh build-package/velisk_<version>_<arch>.deb
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
screens="$here/../../docs/screens"
deb="$(realpath "$1")"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT

faults=0
fault() {
  echo "package: $*" >&2
  faults=$((faults + 1))
}

dpkg-deb -x "$deb" "$root"
version="$(dpkg-deb -f "$deb" Version)"
depends="$(dpkg-deb -f "$deb" Depends)"

# Only the installed program and what the desktop reads.
while IFS= read -r path; do
  case "$path" in
    ./usr/bin/velisk | ./usr/share/applications/*.desktop | ./usr/share/metainfo/*.metainfo.xml) ;;
    ./usr/share/man/man1/velisk.1.gz) ;;
    ./usr/share/icons/hicolor/*/apps/*) ;;
    ./usr/share/doc/*) ;;
    *) fault "unexpected file $path" ;;
  esac
done < <(cd "$root" && find . -type f | sort)

# The desktop name: the entry's file name, repeated everywhere else.
mapfile -t entries < <(find "$root/usr/share/applications" -name '*.desktop' 2>/dev/null)
if [ "${#entries[@]}" -ne 1 ]; then
  fault "expected one .desktop file, found ${#entries[@]}"
  exit 1
fi
entry="${entries[0]}"
id="$(basename "$entry" .desktop)"
[[ "$id" =~ ^[a-z][a-z0-9]*(\.[A-Za-z][A-Za-z0-9]*){2,}$ ]] || fault "desktop name $id is not a reverse-DNS name of three parts or more"

# Debian 12's validator knows the format's version 1.4; SingleMainWindow is
# 1.5's, which GNOME's shell reads. Anything else it says is a fault.
validated="$(desktop-file-validate "$entry" 2>&1)" || true
refused="$(grep -v -e ': hint: ' -e 'file contains key "SingleMainWindow" in group "Desktop Entry", but keys extending' <<<"$validated" || true)"
[ -z "$refused" ] || fault "desktop-file-validate refuses $entry: $refused"
for line in "Icon=$id" "StartupWMClass=$id" "Exec=velisk" "Categories=Utility;Office;" "SingleMainWindow=true"; do
  grep -qxF "$line" "$entry" || fault "$(basename "$entry") lacks $line"
done
for key in Name Comment Keywords; do
  grep -q "^$key=" "$entry" || fault "$(basename "$entry") lacks $key"
done
for key in GenericName Comment Keywords; do
  grep -q "^$key\[fr\]=" "$entry" || fault "$(basename "$entry") lacks $key in French"
done

metainfo="$root/usr/share/metainfo/$id.metainfo.xml"
if [ ! -f "$metainfo" ]; then
  fault "no metainfo named $id.metainfo.xml"
else
  appstreamcli validate --no-net "$metainfo" || fault "appstreamcli refuses the metainfo"
  grep -qF "<id>$id</id>" "$metainfo" || fault "the metainfo's id is not $id"
  grep -qF "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fault "the metainfo does not launch $id.desktop"
  # The release in the package's version (1.3.0~deb13u1) is not the program's.
  grep -qF "<release version=\"${version%%~*}\"" "$metainfo" || fault "the metainfo has no release ${version%%~*}"
  grep -qF '<content_rating type="oars-1.1"' "$metainfo" || fault "the metainfo has no content rating"
  # What's new in the release, and who makes the program.
  sed -n "/<release version=\"${version%%~*}\"/,/<\/release>/p" "$metainfo" | grep -q '<li>' ||
    fault "the metainfo's release ${version%%~*} has no description"
  sed -n '/<developer id="[^"]\+">/,/<\/developer>/p' "$metainfo" | grep -q '<name>[^<]' ||
    fault "the metainfo has no <developer id=...> with a <name>"
  # Each screenshot is one of the pictures the window tests take.
  shots="$(sed -n 's|.*<image>.*/\([^/<]*\)</image>.*|\1|p' "$metainfo")"
  [ -n "$shots" ] || fault "the metainfo has no screenshot"
  for shot in $shots; do
    [ -f "$screens/$shot" ] || fault "screenshot $shot is not in docs/screens"
  done
fi

icons="$root/usr/share/icons/hicolor"
[ -f "$icons/scalable/apps/$id.svg" ] || fault "no scalable icon $id.svg"
symbolic="$icons/symbolic/apps/$id-symbolic.svg"
if [ ! -f "$symbolic" ]; then
  fault "no symbolic icon $id-symbolic.svg"
else
  rsvg-convert -w 16 -h 16 "$symbolic" >/dev/null || fault "the symbolic icon does not draw"
fi
for size in 16 24 32 48 64 128 256 512; do
  png="$icons/${size}x${size}/apps/$id.png"
  if [ ! -f "$png" ]; then
    fault "no ${size}x${size} icon"
    continue
  fi
  # The PNG header's width and height, big-endian, from byte 16.
  read -r -a dims < <(od -An -tu1 -j16 -N8 "$png")
  width=$(((dims[0] << 24) | (dims[1] << 16) | (dims[2] << 8) | dims[3]))
  height=$(((dims[4] << 24) | (dims[5] << 16) | (dims[6] << 8) | dims[7]))
  [ "$width" -eq "$size" ] && [ "$height" -eq "$size" ] || fault "the ${size}x${size} icon is ${width}x${height}"
done

binary="$root/usr/bin/velisk"
if [ ! -x "$binary" ]; then
  fault "no program /usr/bin/velisk"
  exit 1
fi

# Depends comes from the libraries the program links, not from the build.
names=" $(tr ',|' '\n\n' <<<"$depends" | sed -E 's/\(.*\)//; s/:any//; s/[[:space:]]//g' | tr '\n' ' ') "
[ -n "${names// /}" ] || fault "Depends is empty"
for name in $names; do
  [[ "$name" == *-dev ]] && fault "Depends names the build package $name"
done
owner() {
  # dpkg knows a library by the path its package ships, /lib or /usr/lib. A
  # diverted path comes with its diversion's lines first ("diversion by libc6
  # from: /lib64/ld-linux-x86-64.so.2", untranslated under LC_ALL=C); the
  # owner's line is "package: path".
  local path=$1 found package
  for candidate in "$path" "$(realpath "$path")" "${path#/usr}" "/usr${path}"; do
    if found="$(LC_ALL=C dpkg-query -S "$candidate" 2>/dev/null)"; then
      package="$(awk '!/^diversion by / { sub(/:.*/, ""); print; exit }' <<<"$found")"
      if [ -n "$package" ]; then
        echo "$package"
        return
      fi
    fi
  done
}
mapfile -t needed < <(readelf -dW "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
[ "${#needed[@]}" -gt 0 ] || fault "the program links no library"
for lib in "${needed[@]}"; do
  # "name => path (address)", or "path (address)" for the dynamic loader.
  path="$(ldd "$binary" | awk -v lib="$lib" '$1 == lib && $2 == "=>" { print $3 } $1 ~ ("/" lib "$") { print $1 }')"
  if [ -z "$path" ] || [ "$path" = "not" ]; then
    fault "$lib does not resolve"
    continue
  fi
  package="$(owner "$path")"
  if [ -z "$package" ]; then
    fault "$lib ($path) belongs to no package"
  elif [[ "$names" != *" $package "* ]]; then
    fault "$lib comes from $package, which Depends does not name ($depends)"
  fi
done

# Debian's policy: copyright, changelog, manual page.
doc="$root/usr/share/doc/velisk"
copyright="$doc/copyright"
if [ ! -f "$copyright" ]; then
  fault "no /usr/share/doc/velisk/copyright"
else
  head -1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fault "the copyright is not in the machine-readable format"
  # Every component the program compiles in, under its licence.
  for expected in "Velisk|LicenseRef-proprietary" "JSON for Modern C++|Expat" "BLAKE3|CC0-1.0 or Apache-2.0"; do
    component="${expected%%|*}" licence="${expected#*|}"
    awk -v RS= -v c="$component" -v l="$licence" 'index($0, "Files:") && index($0, c) && index($0 "\n", "License: " l "\n")' \
      "$copyright" | grep -q . || fault "the copyright does not name $component under $licence"
  done
  # Each licence named has its text in a paragraph of its own.
  while IFS= read -r name; do
    for one in ${name// or / }; do
      awk -v RS= -v l="$one" 'index($0, "License: " l "\n ") == 1' "$copyright" | grep -q . ||
        fault "the copyright has no text for the licence $one"
    done
  done < <(sed -n 's/^License: //p' "$copyright" | sort -u)
  grep -qF 'shall be included in all' "$copyright" || fault "the copyright lacks the MIT notice"
fi
mapfile -t changelogs < <(find "$doc" -maxdepth 1 -name 'changelog*' 2>/dev/null)
if [ "${#changelogs[@]}" -ne 1 ]; then
  fault "expected one changelog in /usr/share/doc/velisk, found ${#changelogs[@]}"
else
  # A version with a Debian revision is not native: its changelog is Debian's.
  if [[ "$version" == *-* ]]; then want=changelog.Debian.gz; else want=changelog.gz; fi
  [ "$(basename "${changelogs[0]}")" = "$want" ] || fault "the changelog of $version is named $(basename "${changelogs[0]}"), not $want"
  logged="$(gzip -dc "${changelogs[0]}" | dpkg-parsechangelog -l - -S Version 2>/dev/null)" ||
    fault "the changelog does not parse"
  [ "$logged" = "$version" ] || fault "the changelog's latest version is ${logged:-none}, not $version"
fi
manual="$root/usr/share/man/man1/velisk.1.gz"
if [ ! -f "$manual" ]; then
  fault "no manual page velisk(1)"
else
  gzip -dc "$manual" | grep -q '^\.TH VELISK 1 ' || fault "the manual page is not velisk(1)"
fi

# Hardening.
readelf -hW "$binary" | grep -q 'Type:[[:space:]]*DYN' || fault "the program is not position-independent"
readelf -lW "$binary" | grep -q 'GNU_RELRO' || fault "the program has no read-only relocations"
readelf -dW "$binary" | grep -Eq '\(BIND_NOW\)|\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' || fault "the program's symbols are not bound at start (no BIND_NOW)"
symbols="$(readelf --dyn-syms -W "$binary")"
grep -q ' __stack_chk_fail' <<<"$symbols" || fault "the program does not use the stack protector (no __stack_chk_fail)"
grep -Eq ' __[a-z0-9_]+_chk(@|$)' <<<"$(grep -v __stack_chk_fail <<<"$symbols")" || fault "the program calls no fortified function"

# lintian as a Debian maintainer runs it on a binary package.
if ! command -v lintian >/dev/null 2>&1; then
  fault "lintian is not installed (scripts/install.sh)"
elif ! lintian --fail-on error,warning --tag-display-limit 0 "$deb" >&2; then
  fault "lintian reports errors or warnings"
fi

# Reproducible: the files are dated by the last commit, and the same sources
# built again, in another folder, give the same bytes.
if epoch="$(git -C "$here/../.." log -1 --format=%ct 2>/dev/null)" && [ -n "$epoch" ]; then
  newer="$(find "$root/usr" -newermt "@$epoch" | sed "s|^$root||")"
  [ -z "$newer" ] || fault "files dated after the last commit: $(head -3 <<<"$newer" | tr '\n' ' ')"
fi
# The folder's name is the sources' own (build-*), as package.sh takes it.
again="build-package-again"
rebuilt="$(mktemp -d)"
trap 'rm -rf "$root" "$rebuilt" "$here/../../$again"' EXIT
if ! second="$("$here/../../scripts/package.sh" "$again")"; then
  fault "the second build of the package failed"
elif ! cmp -s "$deb" "$second"; then
  dpkg-deb -x "$second" "$rebuilt"
  fault "a second build gives another package: $(diff -rq "$root" "$rebuilt" | head -5 | tr '\n' ' ')"
fi

if [ "$faults" -gt 0 ]; then
  echo "package: $faults fault(s) in $(basename "$deb")" >&2
  exit 1
fi
echo "package: $(basename "$deb") checked ($id $version; Depends: $depends)"
