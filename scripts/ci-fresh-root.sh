#!/usr/bin/env bash
# CI: proves the README's two commands on a fresh, minimal Debian 12 system.
#
# Makes a minimal Debian 12 (bookworm) root with debootstrap, copies the checkout
# into it (the files git tracks or would track; no build folders), and runs inside
# it with chroot, with a clean environment:
#   1. scripts/run-demo.sh --build-only   (as root: the demo's install and build,
#                                          no window)
#   2. scripts/test.sh                    (as root: install, build and every test)
#   3. scripts/test.sh                    (as a new user without sudo, on the
#                                          same checkout and build: every test
#                                          again, for the tests whose checks
#                                          differ between root and a user)
# Any of them failing fails this script. Only the project's own scripts install
# anything into the root, so a package missing from them fails here.
#
# The bootstrapped base is kept in $ORVEL_FRESH_ROOT_CACHE
# (/var/cache/orvel-fresh-root) and copied for every run, so it is fetched once per
# machine; the .deb files apt downloads inside the root are kept there too (a
# download cache only: every run installs them anew into a new root).
# Needs root (debootstrap, mount, chroot).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cache=${ORVEL_FRESH_ROOT_CACHE:-/var/cache/orvel-fresh-root}
suite=bookworm
mirror=${ORVEL_DEBIAN_MIRROR:-http://deb.debian.org/debian}
security_mirror=${ORVEL_DEBIAN_SECURITY_MIRROR:-http://deb.debian.org/debian-security}

if [ "$(id -u)" -ne 0 ]; then
  echo "ci-fresh-root.sh needs root (debootstrap, mount and chroot)" >&2
  exit 1
fi
for tool in debootstrap chroot mount umount flock; do
  command -v "$tool" >/dev/null || { echo "ci-fresh-root.sh: $tool is missing" >&2; exit 1; }
done

mkdir -p "$cache/apt-archives/partial"
base=$cache/$suite-minbase
seconds() { date +%s; }

# ---- The base, made once per machine ----
# One run at a time makes or reads the base; a half-made base is never used (it is
# made under another name and renamed when debootstrap has finished).
exec 9>"$cache/lock"
flock 9
if [ ! -e "$base/.orvel-base-complete" ]; then
  start=$(seconds)
  echo "== Bootstrapping a minimal Debian 12 root into $base (once per machine)"
  rm -rf --one-file-system "$base.new"
  debootstrap --variant=minbase "$suite" "$base.new" "$mirror" >"$cache/debootstrap.log" 2>&1 || {
    echo "!! debootstrap failed; its log ends:" >&2
    tail -n 40 "$cache/debootstrap.log" >&2
    exit 1
  }
  cat >"$base.new/etc/apt/sources.list" <<EOF
deb $mirror $suite main
deb $mirror $suite-updates main
deb $security_mirror $suite-security main
EOF
  touch "$base.new/.orvel-base-complete"
  rm -rf --one-file-system "$base"
  mv "$base.new" "$base"
  echo "-- base made in $(($(seconds) - start)) s"
fi

# ---- A fresh root for this run ----
work=$(mktemp -d "${TMPDIR:-/var/tmp}/orvel-fresh-root.XXXXXX")
root=$work/root
mounted=()
cleanup() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[$i]}" 2>/dev/null || umount -l "${mounted[$i]}" 2>/dev/null || true
  done
  # Never remove anything while a mount is still inside the root.
  if grep -q " $root/" /proc/mounts; then
    echo "!! mounts are left under $root; it is not removed" >&2
    return
  fi
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT
bind() {  # bind <host path> <path inside the root>
  mkdir -p "$root$2"
  mount --bind "$1" "$root$2"
  mounted+=("$root$2")
}

start=$(seconds)
cp -a "$base" "$root"
flock -u 9
exec 9>&-
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
mounted+=("$root/proc")
bind /dev /dev
bind /dev/pts /dev/pts
bind "$cache/apt-archives" /var/cache/apt/archives

mkdir -p "$root/orvel"
(cd "$here" && git ls-files -z --cached --others --exclude-standard |
   while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
   tar --null -T - -cf -) | tar -xf - -C "$root/orvel"
echo "-- fresh root ready in $(($(seconds) - start)) s"

in_root() {  # in_root <command line>: runs it in the root as a new user's shell would
  chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG=C.UTF-8 TERM=dumb /bin/bash -c "cd /orvel && $1" </dev/null
}
user=orvel
in_root_as_user() {  # in_root_as_user <command line>: the same as the user $user, in its groups
  chroot "$root" /usr/bin/setpriv --reuid="$user" --regid="$user" --init-groups \
    /usr/bin/env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="/home/$user" USER="$user" LOGNAME="$user" \
    LANG=C.UTF-8 TERM=dumb /bin/bash -c "cd /orvel && $1" </dev/null
}

status=0
start=$(seconds)
echo "== In the fresh root: scripts/run-demo.sh --build-only"
if in_root "scripts/run-demo.sh --build-only"; then
  echo "-- demo build passed in $(($(seconds) - start)) s"
else
  echo "!! scripts/run-demo.sh failed on a fresh Debian 12 root" >&2
  status=1
fi
start=$(seconds)
echo "== In the fresh root: scripts/test.sh"
if in_root "scripts/test.sh"; then
  echo "-- tests passed in $(($(seconds) - start)) s"
else
  echo "!! scripts/test.sh failed on a fresh Debian 12 root" >&2
  status=1
fi
# The user takes the checkout over with the build in it, so its run builds
# nothing anew; root installed every package, so it needs no sudo.
start=$(seconds)
echo "== In the fresh root, as the user $user: scripts/test.sh"
if in_root "useradd --create-home --user-group $user && chown -R $user:$user /orvel" &&
   in_root_as_user "scripts/test.sh"; then
  echo "-- tests passed as a user in $(($(seconds) - start)) s"
else
  echo "!! scripts/test.sh failed as a user on a fresh Debian 12 root" >&2
  status=1
fi
exit "$status"
