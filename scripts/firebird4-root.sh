#!/usr/bin/env bash
# Makes ROOT a Debian 13 (trixie) root folder holding Debian's Firebird 4 server, for a test server
# run from it (KESTREL_FIREBIRD_ROOT=ROOT scripts/firebird-test-server.sh start DIR). Debian 12 has
# no Firebird 4; Debian 13 is served by the same Debian archive.
#
#   firebird4-root.sh ROOT
#
# A complete root (the marker file, written last, is there) is left as it is, in a few
# milliseconds; a partial one (an earlier run stopped half-way) is removed and made again. From
# nothing it takes 1 to 3 minutes (debootstrap, then the Firebird packages with apt inside the
# root) and about 170 MB. Needs root (debootstrap, chroot); installs debootstrap when missing.
#
# ROOT gets its own device nodes (debootstrap makes them; missing ones are made with mknod), never a
# bind mount of the host's /dev. /proc is mounted inside ROOT only while the packages install, and
# every mount below ROOT is undone on every way out, so that removing ROOT later never reaches
# the host's files.
set -euo pipefail
# shellcheck source=scripts/debian-root-lib.sh
source "$(dirname "$0")/debian-root-lib.sh"

SUITE=trixie
MIRROR=http://deb.debian.org/debian
PACKAGES=(firebird4.0-server firebird4.0-server-core firebird4.0-utils)
SERVER=usr/lib/firebird/4.0/bin/firebird
MARKER=.kestrel-firebird4-root

if [ $# -ne 1 ] || [ -z "$1" ]; then
  echo "usage: $0 ROOT" >&2
  exit 2
fi
mkdir -p "$(dirname "$1")"
root=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
root=${root%/.}
case "$root" in
  / | //* | */..) echo "refusing to make a root at $1" >&2; exit 2 ;;
esac

complete() { [ -f "$root/$MARKER" ] && [ -x "$root/$SERVER" ]; }
if complete; then
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "making the Firebird 4 root $root needs root (debootstrap, chroot)" >&2
  exit 1
fi

# One maker at a time for one root; a second one waits, then finds the root complete.
exec 9>"$root.lock"
flock 9
if complete; then
  exit 0
fi

# On every way out: nothing stays mounted below ROOT.
cleanup() {
  local status=$?
  unmount_all
  if [ -n "$(mounts_below_root)" ]; then
    echo "still mounted below $root:" >&2
    mounts_below_root >&2
    status=1
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

started=$(date +%s)
if [ -e "$root" ]; then
  echo "Removing the partial Firebird 4 root $root"
  unmount_all
  if [ -n "$(mounts_below_root)" ]; then
    echo "refusing to remove $root: something is still mounted below it" >&2
    exit 1
  fi
  rm -rf --one-file-system "$root"
fi

install_debootstrap

echo "Making a Debian $SUITE root in $root (debootstrap; log in $root.log)"
if ! debootstrap --variant=minbase "$SUITE" "$root" "$MIRROR" >"$root.log" 2>&1; then
  tail -n 20 "$root.log" >&2
  echo "debootstrap failed; the whole log is $root.log" >&2
  exit 1
fi
unmount_all # whatever debootstrap left mounted

prepare_root

mount -t proc proc "$root/proc"
echo "Installing ${PACKAGES[*]} in the root"
if ! install_in_root "${PACKAGES[@]}" >>"$root.log" 2>&1; then
  tail -n 20 "$root.log" >&2
  echo "installing Firebird 4 in the root failed; the whole log is $root.log" >&2
  exit 1
fi
umount "$root/proc"

if [ ! -x "$root/$SERVER" ]; then
  echo "the root has no /$SERVER after the install; see $root.log" >&2
  exit 1
fi
version=$(chroot "$root" dpkg-query -W -f="\${Version}" firebird4.0-server-core)
printf 'Debian %s, firebird4.0-server-core %s, made %s\n' "$SUITE" "$version" "$(date -u +%FT%TZ)" \
  >"$root/$MARKER"
echo "Firebird 4 root ready in $root (Firebird $version, $(($(date +%s) - started)) s)"
