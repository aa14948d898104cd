#!/usr/bin/env bash
# Tries the README's two commands as a new user would, on a fresh minimal
# Debian: makes a root with `debootstrap --variant=minbase` from this machine's
# own mirror, gives it this machine's apt sources, npm configuration and trusted
# certificates (so that it reaches the same package registries), copies the
# checkout's tracked files in, and, as an ordinary user with sudo, runs
# `./scripts/start.sh` (the window under Xvfb, a screenshot of it, then the
# program ended) and then `./scripts/test.sh` whole, timing each phase.
#
#   sudo scripts/check_fresh.sh [bookworm|trixie]
#
# Run as root on a Debian host. Roots go under $VELISK_ROOTS (/work/roots by
# default), one folder each run, and stay there for a look afterwards; the
# screenshot is <root>/home/velisk/start-window.png.
set -euo pipefail

release="${1:-bookworm}"
case "$release" in
  bookworm | trixie) ;;
  *)
    echo "check_fresh.sh: release '$release' unknown: give bookworm (Debian 12) or trixie (Debian 13)" >&2
    exit 2
    ;;
esac
if [ "$(id -u)" -ne 0 ]; then
  echo "check_fresh.sh: debootstrap, chroot and mounts need root: run it as root (sudo $0 $release)" >&2
  exit 2
fi
repo="$(cd "$(dirname "$0")/.." && pwd)"
roots="${VELISK_ROOTS:-/work/roots}"
case "$roots/" in
  "$repo"/*)
    echo "check_fresh.sh: the roots folder $roots is inside the checkout; choose one outside (VELISK_ROOTS)" >&2
    exit 2
    ;;
esac
root="$roots/velisk-$release-$(date -u +%Y%m%d-%H%M%S)"
user=velisk
home="/home/$user"

start=$SECONDS
last=$SECONDS
times=()
phase() {
  times+=("$(printf '%-24s %6d s' "$1" $((SECONDS - last)))")
  echo "== check_fresh $release: $1: $((SECONDS - last)) s (total $((SECONDS - start)) s)"
  last=$SECONDS
}
mounted=()
window_group=""
finish() {
  local status=$?
  if [ -n "$window_group" ]; then kill -TERM -- "-$window_group" 2>/dev/null || true; fi
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -l "${mounted[i]}" 2>/dev/null || true
  done
  echo "== check_fresh $release: phases:"
  if ((${#times[@]})); then printf '   %s\n' "${times[@]}"; fi
  echo "   total                    $((SECONDS - start)) s"
  if [ "$status" -eq 0 ]; then
    echo "== check_fresh $release: PASSED (root: $root)"
  else
    echo "== check_fresh $release: FAILED, exit $status (root: $root)"
  fi
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The Debian mirror this machine's apt uses (deb822 or one-line sources).
mirror=""
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  mirror="$(awk '/^URIs:/ && $2 !~ /security/ {print $2; exit}' "$f")"
  [ -n "$mirror" ] && break
done
if [ -z "$mirror" ] && [ -f /etc/apt/sources.list ]; then
  mirror="$(awk '$1 == "deb" && $0 !~ /security/ {for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) {print $i; exit}}' /etc/apt/sources.list)"
fi
if [ -z "$mirror" ]; then
  echo "check_fresh.sh: found no Debian mirror in this machine's apt sources" >&2
  exit 1
fi
host_release="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"

if ! command -v debootstrap >/dev/null 2>&1; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends debootstrap
fi
mkdir -p "$roots"
echo "== check_fresh $release: debootstrap --variant=minbase $release $root $mirror"
debootstrap --variant=minbase "$release" "$root" "$mirror" >"$roots/$(basename "$root").debootstrap.log" 2>&1 || {
  tail -n 30 "$roots/$(basename "$root").debootstrap.log" >&2
  exit 1
}
phase debootstrap

# This machine's apt sources for Debian, for the root's release; other
# vendors' lists are left out (everything must come from Debian's archive).
rm -f "$root/etc/apt/sources.list"
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  grep -q -E 'debian\.org|/debian(-security)?/?( |$)' "$f" || continue
  case "$f" in
    *.sources) dest="$root/etc/apt/sources.list.d/$(basename "$f")" ;;
    *) dest="$root/etc/apt/sources.list.d/$(basename "$f" .list).list" ;;
  esac
  if [ -n "$host_release" ] && [ "$host_release" != "$release" ]; then
    sed "s/\b$host_release\b/$release/g" "$f" >"$dest"
  else
    cp "$f" "$dest"
  fi
done
# apt's fetch settings (Acquire::…: proxies, checks of a snapshot mirror's dates).
for f in /etc/apt/apt.conf.d/*; do
  [ -f "$f" ] || continue
  if grep -q '^ *Acquire::' "$f" && ! grep -q 'Invoke' "$f"; then cp "$f" "$root/etc/apt/apt.conf.d/"; fi
done
# The trusted certificates this machine adds to Debian's, taken in when the
# root's ca-certificates is installed; the whole bundle meanwhile.
if [ -d /usr/local/share/ca-certificates ]; then
  mkdir -p "$root/usr/local/share/ca-certificates"
  cp -r /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/"
fi
if [ -f /etc/ssl/certs/ca-certificates.crt ]; then
  mkdir -p "$root/etc/ssl/certs"
  cp /etc/ssl/certs/ca-certificates.crt "$root/etc/ssl/certs/"
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp /etc/hosts "$root/etc/hosts"
for f in /etc/npmrc /usr/etc/npmrc; do
  if [ -f "$f" ]; then
    mkdir -p "$root$(dirname "$f")"
    cp "$f" "$root$f"
  fi
done

# What Chromium, Xvfb and the build need of the kernel's file systems.
mount_in() { # type-or-bind source target
  mkdir -p "$root$3"
  if [ "$1" = bind ]; then mount --bind "$2" "$root$3"; else mount -t "$1" "$2" "$root$3"; fi
  mounted+=("$root$3")
}
mount_in proc proc /proc
mount_in sysfs sysfs /sys
mount_in bind /dev /dev
mount_in devpts devpts /dev/pts
mount_in tmpfs tmpfs /dev/shm
chmod 1777 "$root/dev/shm"

in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }
in_root apt-get update -q >/dev/null
in_root useradd --create-home --shell /bin/bash "$user"
if [ -f "$HOME/.npmrc" ]; then
  cp "$HOME/.npmrc" "$root$home/.npmrc"
fi
# A clone of the checkout, as a user's would be, with its tracked files as
# they are now (edits not yet committed included).
git clone -q --no-hardlinks "$repo" "$root$home/velisk"
git -C "$repo" ls-files -z | tar -C "$repo" --null --ignore-failed-read -T - -cf - 2>/dev/null | tar -C "$root$home/velisk" -xf -
git -C "$repo" rev-parse HEAD >"$root$home/velisk.commit"
in_root chown -R "$user:$user" "$home"
phase "root set up"

# A command in the checkout, as the user, in a login shell of their own.
as_user() {
  chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    runuser -u "$user" -- env -i HOME="$home" USER="$user" LOGNAME="$user" SHELL=/bin/bash \
    PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 TERM=dumb \
    bash -c "cd ~/velisk && $1"
}
# install.sh as the user before sudo lets them in: with no sudo at all, then
# with a sudo that refuses them. Each time it must stop at once, saying what to
# run instead, having installed nothing.
expect_refusal() { # the reason install.sh must give
  local out status=0 before
  before="$(md5sum <"$root/var/lib/dpkg/status")"
  out="$(as_user './scripts/install.sh' 2>&1 </dev/null)" || status=$?
  if [ "$status" -eq 0 ] || ! grep -q "$1" <<<"$out" || ! grep -q 'run, as root' <<<"$out"; then
    echo "check_fresh.sh: install.sh as $user, where $1, did not stop saying what to run (exit $status):" >&2
    echo "$out" >&2
    exit 1
  fi
  if [ "$before" != "$(md5sum <"$root/var/lib/dpkg/status")" ] || [ -e "$root$home/velisk/node_modules" ]; then
    echo "check_fresh.sh: install.sh as $user, where $1, installed something before it stopped" >&2
    exit 1
  fi
  echo "   exit $status: $(grep -m 1 'install.sh:' <<<"$out")"
}
expect_refusal "sudo is not installed"
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends sudo >/dev/null
expect_refusal "sudo refuses this user"
echo "$user ALL=(ALL) NOPASSWD:ALL" >"$root/etc/sudoers.d/$user"
chmod 0440 "$root/etc/sudoers.d/$user"
phase "install.sh without sudo"

echo "== check_fresh $release: in $root as $user: node $(chroot "$root" sh -c 'command -v node >/dev/null && node --version || echo "(none yet)"')"

# The README's first command: installs, builds and starts the window under
# Xvfb. Its process group is ended once the window shows the page.
log="$root$home/start.log"
setsid bash -c "$(declare -f as_user); root='$root' user='$user' home='$home'; as_user './scripts/start.sh'" >"$log" 2>&1 &
window_group=$!
shot="$home/start-window.png"
started=0
while kill -0 "$window_group" 2>/dev/null; do
  display="$( (ls "$root/tmp/.X11-unix" 2>/dev/null || true) | sed -n 's/^X\([0-9]*\)$/\1/p' | head -n 1)"
  auth="$( (ls -d "$root"/tmp/xvfb-run.*/Xauthority 2>/dev/null || true) | head -n 1)"
  if [ -n "$display" ] && [ -n "$auth" ] && [ -x "$root/usr/bin/xdotool" ]; then
    x="DISPLAY=:$display XAUTHORITY=${auth#"$root"}"
    # The window is mapped, and below its menu bar the page is drawn: the web
    # view is one flat colour until the page's first paint.
    if as_user "$x xdotool search --onlyvisible --name Velisk >/dev/null 2>&1" &&
      as_user "$x import -window root $shot 2>/dev/null" &&
      [ "$(as_user "convert $shot -crop 1280x700+0+40 +repage -format %k info:" 2>/dev/null || echo 0)" -gt 16 ]; then
      started=1
      break
    fi
  fi
  sleep 1
done
if [ "$started" -ne 1 ]; then
  echo "check_fresh.sh: ./scripts/start.sh ended before its window showed; its last lines:" >&2
  tail -n 40 "$log" >&2
  exit 1
fi
kill -TERM -- "-$window_group" 2>/dev/null || true
wait "$window_group" 2>/dev/null || true
window_group=""
echo "== check_fresh $release: the window showed: $root$shot"
echo "== check_fresh $release: node $(chroot "$root" node --version), $(chroot "$root" sh -c 'g++ --version | head -n 1'), $(chroot "$root" sh -c 'clang --version | head -n 1')"
phase "start.sh (window)"

# The README's test command, whole.
as_user './scripts/test.sh' 2>&1 | tee "$root$home/test.log"
status="${PIPESTATUS[0]}"
phase "test.sh"
exit "$status"
