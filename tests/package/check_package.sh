#!/usr/bin/env bash
# Checks Velisk's Debian package as a user's system receives it, unpacked into
# a scratch root (dpkg -x):
#   - it holds the program, its menu entry, its metainfo and its icons, and
#     nothing else; the desktop name is the same in each of them;
#   - desktop-file-validate and appstreamcli accept the entry and the metainfo;
#   - every library the program links resolves to a package named in Depends,
#     and Depends names no build package;
#   - the program is hardened: position-independent, relocations read-only and
#     bound at start, the stack protector and fortified calls in use.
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

desktop-file-validate "$entry" || fault "desktop-file-validate refuses $entry"
for line in "Icon=$id" "StartupWMClass=$id" "Exec=velisk" "Categories=Utility;Office;"; do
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
  # Each screenshot is one of the pictures the window tests take.
  shots="$(sed -n 's|.*<image>.*/\([^/<]*\)</image>.*|\1|p' "$metainfo")"
  [ -n "$shots" ] || fault "the metainfo has no screenshot"
  for shot in $shots; do
    [ -f "$screens/$shot" ] || fault "screenshot $shot is not in docs/screens"
  done
fi

icons="$root/usr/share/icons/hicolor"
[ -f "$icons/scalable/apps/$id.svg" ] || fault "no scalable icon $id.svg"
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

# Hardening.
readelf -hW "$binary" | grep -q 'Type:[[:space:]]*DYN' || fault "the program is not position-independent"
readelf -lW "$binary" | grep -q 'GNU_RELRO' || fault "the program has no read-only relocations"
readelf -dW "$binary" | grep -Eq '\(BIND_NOW\)|\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' || fault "the program's symbols are not bound at start (no BIND_NOW)"
symbols="$(readelf --dyn-syms -W "$binary")"
grep -q ' __stack_chk_fail' <<<"$symbols" || fault "the program does not use the stack protector (no __stack_chk_fail)"
grep -Eq ' __[a-z0-9_]+_chk(@|$)' <<<"$(grep -v __stack_chk_fail <<<"$symbols")" || fault "the program calls no fortified function"

if [ "$faults" -gt 0 ]; then
  echo "package: $faults fault(s) in $(basename "$deb")" >&2
  exit 1
fi
echo "package: $(basename "$deb") checked ($id $version; Depends: $depends)"
